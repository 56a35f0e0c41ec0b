#include "platform/backends/qt/QtConnectionLoss.h"

#include <QString>
#include <QtGlobal>

#include "platform/backends/qt/x11/X11ConnectionLoss.h"

namespace tobarin {

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's xcb plugin says "The X11 connection broke ..." just before it calls exit(1).
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("The X11 connection broke"))) leaveForLostDisplay();
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

void installConnectionLossHandling() {
    previousHandler = qInstallMessageHandler(messageHandler);
    installLostDisplayHandler();
}

}  // namespace tobarin
