// Whether the desktop portal can ask the player before it takes a screenshot, read from the
// portal backends' *.portal files the way xdg-desktop-portal picks a backend for the desktop: the
// game waits for the player only where one serving this desktop offers an access dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/backends/qt/PortalAccess.h"

namespace {

namespace fs = std::filesystem;

// Backends as Debian 12 installs them (their interface lists shortened).
const char* const kGnome =
    "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gnome\n"
    "Interfaces=org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.Screenshot;\nUseIn=gnome\n";
const char* const kKde =
    "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.kde\n"
    "Interfaces=org.freedesktop.impl.portal.FileChooser;org.freedesktop.impl.portal.Access;\nUseIn=KDE\n";
const char* const kWlr =
    "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.wlr\n"
    "Interfaces=org.freedesktop.impl.portal.Screenshot;org.freedesktop.impl.portal.ScreenCast;\n"
    "UseIn=wlroots;sway;Wayfire;river;phoc;Hyprland;\n";

struct AccessCase {
    const char* name;
    const char* desktop;  // XDG_CURRENT_DESKTOP; nullptr: unset
    bool asks;
};
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class PortalAccess : public ::testing::TestWithParam<AccessCase> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tobarin-portals-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const auto& [file, text] : {std::pair{"gnome.portal", kGnome}, {"kde.portal", kKde}, {"wlr.portal", kWlr}})
            std::ofstream(dir_ / file) << text;
        std::ofstream(dir_ / "notes.txt") << "Interfaces=org.freedesktop.impl.portal.Access\nUseIn=weston\n";
        ::setenv("XDG_DESKTOP_PORTAL_DIR", dir_.c_str(), 1);
        if (const char* d = GetParam().desktop) {
            ::setenv("XDG_CURRENT_DESKTOP", d, 1);
        } else {
            ::unsetenv("XDG_CURRENT_DESKTOP");
        }
    }
    void TearDown() override {
        ::unsetenv("XDG_DESKTOP_PORTAL_DIR");
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_P(PortalAccess, AsksOnlyWhereABackendForTheDesktopHasAnAccessDialog) {
    EXPECT_EQ(tobarin::portalCanAskThePlayer(), GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PortalAccess,
                         ::testing::Values(AccessCase{"Gnome", "GNOME", true},
                                           AccessCase{"UbuntuGnome", "ubuntu:GNOME", true},
                                           AccessCase{"Kde", "KDE", true}, AccessCase{"Sway", "sway", false},
                                           AccessCase{"Weston", "weston", false}, AccessCase{"Unset", nullptr, false},
                                           AccessCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
