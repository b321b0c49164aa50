(function (ZB) {
  'use strict';
})(globalThis.ZB = globalThis.ZB || {});
