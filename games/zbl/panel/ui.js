(function (ZB) {
  'use strict';

  var TOAST_MS = 2800;

  // The panel's notice, its yes/no confirmation and the keyboard help.
  ZB.createPanelUi = function (doc) {
    var toastEl = doc.getElementById('toast');
    var toastTimer = null;
    var confirmDlg = doc.getElementById('confirmDlg');
    var confirmText = doc.getElementById('confirmText');
    var confirmYes = doc.getElementById('confirmYes');
    var confirmNo = doc.getElementById('confirmNo');
    var helpDlg = doc.getElementById('helpDlg');
    var pending = null; // resolver of the open confirmation

    function toast(text) {
      toastEl.textContent = String(text);
      // restart the entrance even when a notice is already up
      toastEl.classList.remove('show');
      void toastEl.offsetWidth;
      toastEl.classList.add('show');
      if (toastTimer) clearTimeout(toastTimer);
      toastTimer = setTimeout(function () {
        toastTimer = null;
        toastEl.classList.remove('show');
      }, TOAST_MS);
    }

    function answer(yes) {
      if (!pending) return;
      var resolve = pending;
      pending = null;
      confirmDlg.hidden = true;
      resolve(yes);
    }

    function confirm(text) {
      // one question at a time: a second one while the first is up is declined
      if (pending) return Promise.resolve(false);
      confirmText.textContent = String(text);
      confirmDlg.hidden = false;
      if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
      return new Promise(function (resolve) { pending = resolve; });
    }

    confirmYes.addEventListener('click', function () { answer(true); });
    confirmNo.addEventListener('click', function () { answer(false); });

    var help = {
      isOpen: function () { return !helpDlg.hidden; },
      open: function () { helpDlg.hidden = false; },
      close: function () { helpDlg.hidden = true; },
      toggle: function () { helpDlg.hidden = !helpDlg.hidden; },
    };
    doc.getElementById('helpClose').addEventListener('click', function (ev) {
      help.close();
      ev.currentTarget.blur();
    });
    doc.getElementById('btnHelp').addEventListener('click', function (ev) {
      help.toggle();
      ev.currentTarget.blur();
    });

    return {
      toast: toast,
      confirm: confirm,
      confirmOpen: function () { return !!pending; },
      // Enter answers yes, Escape no; the confirmation takes every other key.
      confirmKey: function (ev) {
        if (ev.code === 'Enter' || ev.code === 'NumpadEnter') answer(true);
        else if (ev.code === 'Escape') answer(false);
      },
      help: help,
    };
  };
})(globalThis.ZB = globalThis.ZB || {});
