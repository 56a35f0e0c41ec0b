// What the desktop portal will do with a request for a screenshot before it is made: whether the
// player's answer to its question is stored (the permission store's table "screenshot", id
// "screenshot", app id "" for a program outside a sandbox), and whether this desktop's portal can
// ask the player at all (a backend with an access dialog serves the desktop named in
// XDG_CURRENT_DESKTOP).
#pragma once

#include <QDBusConnection>
#include <string>

namespace tobarin {

enum class StoredScreenshotAnswer { None, Yes, No };

StoredScreenshotAnswer storedScreenshotAnswer(const QDBusConnection& bus);

// The xdg-desktop-portal backends installed for this desktop offer an access dialog.
bool portalCanAskThePlayer();

// How a player undoes a stored "no" (one line, for standard error).
std::string undoStoredRefusal();

}  // namespace tobarin
