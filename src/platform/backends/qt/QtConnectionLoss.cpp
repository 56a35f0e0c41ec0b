#include "platform/backends/qt/QtConnectionLoss.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include "platform/backends/qt/x11/X11ConnectionLoss.h"

namespace tobarin {

namespace {

QtMessageHandler previousHandler = nullptr;

bool qtConnectionBroken() {
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr && connectionBroken(x11->connection());
}

// Qt's xcb plugin says "The X11 connection broke ..." just before it calls exit(1). Other warnings
// can come first from requests that failed on the dead connection (a shared-memory segment, say):
// once the connection is gone they are that same loss, not news for the player.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("The X11 connection broke")) || qtConnectionBroken()) leaveForLostDisplay();
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

void installConnectionLossHandling() {
    previousHandler = qInstallMessageHandler(messageHandler);
    installLostDisplayHandler();
}

}  // namespace tobarin
