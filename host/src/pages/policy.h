#pragma once
#include <string_view>

namespace velmora::pages {

// The Content-Security-Policy both servers send with every page: scripts
// only from our own origin (no inline script, no eval), no frames, no
// plugins, and no page of ours inside another site's frame. Styles may be
// inline; images, sounds and fonts may also come from data: and blob:
// addresses the pages make themselves.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; media-src 'self' data: blob:; font-src 'self' data:; "
    "connect-src 'self' data: blob:; worker-src 'self'; frame-src 'none'; child-src 'none'; "
    "object-src 'none'; base-uri 'self'; frame-ancestors 'none'";

}  // namespace velmora::pages
