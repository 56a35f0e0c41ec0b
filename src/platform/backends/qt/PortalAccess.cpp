/*
 * Answers two questions before a portal screenshot is requested: what the permission store holds
 * for it, and whether an installed portal backend can show this desktop's user a question. The
 * portal request uses both to choose between giving up at once, waiting briefly and waiting long
 * enough for a person to answer. Nothing is cached, so each call asks the bus or reads the .portal
 * files again.
 */
#include "platform/backends/qt/PortalAccess.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTextStream>

namespace tobarin {

namespace {

const QString kStoreService = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kStorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
const QString kAccessInterface = QStringLiteral("org.freedesktop.impl.portal.Access");
constexpr int kStoreTimeoutMs = 1000;

// The ';'-separated list of a key of a .portal file.
QStringList listOf(const QString& line, const QString& key) {
    // With the key "UseIn", the line "UseIn=gnome;KDE;" gives gnome and KDE. Other lines give an
    // empty list, so the caller can add the result of every line.
    if (!line.startsWith(key + QLatin1Char('='))) return {};
    return line.mid(key.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

}  // namespace

StoredScreenshotAnswer storedScreenshotAnswer(const QDBusConnection& bus) {
    // The store's bus name is also its interface name, hence kStoreService twice.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kStoreService, kStorePath, kStoreService, QStringLiteral("Lookup"));
    call << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kStoreTimeoutMs);
    // No entry yet, or no store: the portal asks (or fails) as it would for a first use.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return StoredScreenshotAnswer::None;
    const auto answers = qdbus_cast<QMap<QString, QStringList>>(reply.arguments().constFirst());
    const QStringList ours = answers.value(QString());
    // Looked for first, so a list holding both words counts as a refusal.
    if (ours.contains(QStringLiteral("no"))) return StoredScreenshotAnswer::No;
    if (ours.contains(QStringLiteral("yes"))) return StoredScreenshotAnswer::Yes;
    return StoredScreenshotAnswer::None;
}

bool portalCanAskThePlayer() {
    // "ubuntu:GNOME" gives two names, and a match on either is enough.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (desktops.isEmpty()) return false;
    const QString folder =
        qEnvironmentVariable("XDG_DESKTOP_PORTAL_DIR", QStringLiteral("/usr/share/xdg-desktop-portal/portals"));
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.portal")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        // Fresh for each file: the interface and the desktop must be named by the same backend.
        QStringList interfaces, useIn;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            interfaces += listOf(line, QStringLiteral("Interfaces"));
            useIn += listOf(line, QStringLiteral("UseIn"));
        }
        // Interface names must match exactly, while desktop names below may differ in case, as
        // GNOME and gnome do.
        if (!interfaces.contains(kAccessInterface)) continue;
        for (const QString& desktop : desktops)
            if (useIn.contains(desktop, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// The table and id in this command must stay the same as those in the Lookup call above.
std::string undoStoredRefusal() {
    return "to be asked again, remove the stored answer: gdbus call --session --dest "
           "org.freedesktop.impl.portal.PermissionStore --object-path /org/freedesktop/impl/portal/PermissionStore "
           "--method org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot ''";
}

}  // namespace tobarin
