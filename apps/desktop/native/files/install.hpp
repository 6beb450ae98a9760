#pragma once
// Start-up wiring of the file registry: its events go to the page and its finished receives
// to the notifications; the "qzfile" scheme serves previews. Before the shell is built.

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::files {

void install(AppHandle& app);

} // namespace qz::desktop::files
