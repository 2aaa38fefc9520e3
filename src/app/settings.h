// Build-time settings of the program: its version, the addresses it opens
// and the support contacts shown in the sidebar. The hosts are placeholders
// of this project; a release build sets its own here.
#pragma once

#include <string_view>

namespace rc::app::settings {

inline constexpr std::string_view CURRENT_VERSION = "7.1.h";

// The update server: version file, download page and user guide.
inline constexpr std::string_view UPDATE_HOST = "updates.ridgecraft.example";
inline constexpr std::string_view VERSION_URL = "https://updates.ridgecraft.example/ZELKFIELDWORK/version.txt";
inline constexpr std::string_view DOWNLOAD_PAGE = "https://updates.ridgecraft.example/ZELKFIELDWORK";
inline constexpr std::string_view GUIDE_URL = "https://updates.ridgecraft.example/ZELKFIELDWORK/wiki";

// The elevation-lookup web service: its host name is the sidebar link's text.
inline constexpr std::string_view ELEVATION_HOST = "elevation.ridgecraft.example";
inline constexpr std::string_view ELEVATION_URL = "https://elevation.ridgecraft.example/elevation";

// Support contacts.
inline constexpr std::string_view SUPPORT_EMAIL = "support@ridgecraft.example";
inline constexpr std::string_view SUPPORT_MAILTO = "mailto:support@ridgecraft.example";
inline constexpr std::string_view SUPPORT_PHONE = "0900 000 000";
inline constexpr std::string_view SUPPORT_CHAT_URL = "https://chat.ridgecraft.example/0900000000";

// The window icon file written into the temporary folder at every start.
inline constexpr std::string_view ICON_FILE_NAME = "zelk_icon.ico";

inline constexpr std::string_view WINDOW_TITLE = "Slopewright Suite v69 - Smart Mesh Mode | ZELK Verdanta";

}  // namespace rc::app::settings
