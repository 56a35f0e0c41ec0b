// The answer to one desktop portal request: its Response signal (a code, 0 for success, and the
// results) lands here.
#pragma once

#include <QObject>
#include <QVariantMap>

namespace tobarin {

class PortalRequest final : public QObject {
    Q_OBJECT

public:
    bool done() const { return done_; }
    uint code() const { return code_; }
    const QVariantMap& results() const { return results_; }

signals:
    void answered();

public slots:
    void response(uint code, const QVariantMap& results) {
        if (done_) return;
        done_ = true;
        code_ = code;
        results_ = results;
        emit answered();
    }

private:
    bool done_ = false;
    uint code_ = 2;
    QVariantMap results_;
};

}  // namespace tobarin
