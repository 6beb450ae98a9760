/*
 * Holds the fixed policy text, the granted commands and the opener patterns, and builds a page's
 * final policy from them. The two list functions hand out views of constant tables, while
 * policy_with_hashes returns a new string and leaves its input alone. The join works by text
 * search, so the policy constant and the search text inside that function have to agree.
 */
#include "context/policy.hpp"

#include <array>

namespace qz::desktop::context {

// The pieces join into one string, and all but the last carry their own "; " separator. The
// script-src piece must keep the exact spelling that policy_with_hashes searches for, or hashes
// would no longer be added.
const std::string_view kContentSecurityPolicy = "default-src 'self' ipc:; "
                                                "script-src 'self' 'wasm-unsafe-eval'; "
                                                "img-src 'self' data: blob: https: http: qzfile:; "
                                                "media-src 'self' blob: mediastream:; "
                                                "connect-src 'self' ipc: ws: wss: http: https:; "
                                                "style-src 'self' 'unsafe-inline'; "
                                                "font-src 'self' data:; "
                                                "worker-src 'self' blob:";

namespace {

// Sorted, so a grant is found by binary search.
constexpr std::array<std::string_view, 103> kGrants = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|shell_version",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:path|resolve_external_bin",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_templated",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_native_icon",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_show_menu_on_right_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:tray|show_menu",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
};

// Each pattern fixes a scheme and leaves the rest open. A file: address begins with none of them.
constexpr std::array<std::string_view, 4> kOpenerScope = {"mailto:*", "tel:*", "http://*",
                                                          "https://*"};

} // namespace

// The view points at static storage, so callers may keep it. The array's size is written out: one
// entry too many fails to compile, but one too few leaves an empty view at the end, which breaks
// the sorted order a binary search needs.
std::span<const std::string_view> granted_commands() {
    return kGrants;
}
std::span<const std::string_view> opener_scope() {
    return kOpenerScope;
}

// With the policy "script-src 'self' 'wasm-unsafe-eval'; img-src 'self'" and the one hash
// 'sha256-A', the result is "script-src 'self' 'wasm-unsafe-eval' 'sha256-A'; img-src 'self'".
std::string policy_with_hashes(std::string_view csp, std::span<const std::string_view> hashes) {
    constexpr std::string_view kScript = "script-src 'self' 'wasm-unsafe-eval'";
    std::string out(csp);
    const auto at = out.find(kScript);
    // A policy without this exact text comes back unchanged, with no hashes and no error.
    if (at == std::string::npos)
        return out;
    // Each hash brings its own leading space, so the list follows the last source cleanly and an
    // empty list adds nothing.
    std::string extra;
    for (const auto& h : hashes) {
        extra += ' ';
        extra += h;
    }
    // Inserting directly behind the matched text keeps the hashes ahead of the "; " that ends the
    // directive. Further along they would belong to another directive.
    out.insert(at + kScript.size(), extra);
    return out;
}

} // namespace qz::desktop::context
