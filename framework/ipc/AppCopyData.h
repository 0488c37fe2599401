#pragma once
// Text exchange between the programs of the system: every process that wants texts from the programs it starts
// opens an exchange point (a local socket) named after its process id in a private folder of the user; a started
// program finds its parent's point through the parent process id and sends texts to it.
//
// Wire format: per text a 4-byte length (big endian) and the text's windows-1252 bytes (at most MaxText); the
// receiver answers one byte 1 once the whole text has arrived. Only processes of the same user are accepted at
// either end.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace vamo::ipc {

inline constexpr qint64 MaxText = 1024 * 1024;

// "AppCopyData" followed by the process id as 8 upper-case hexadecimal digits.
QString AppCopyDataWindowName(qint64 processId);

// The private folder of the exchange points: $XDG_RUNTIME_DIR/vamo-copydata, else /tmp/vamo-copydata-<uid>;
// created with mode 0700. Empty when it cannot be created or is not the user's own private folder.
QString exchangeFolder();

// The full name of a process's exchange point (empty without a private folder).
QString exchangePath(qint64 processId);

// A process's entry: its parent process id and the full path of its executable (/proc); empty for 0 or an
// unknown id.
struct ProcessEntry {
    qint64 parentProcessId = 0;
    QString exeName;
};
ProcessEntry GetProcessEntry(qint64 processId);

// Sends one text to the exchange point at `path` and waits for the confirmation; false when there is no such
// point, the peer is another user, the text is too long or no confirmation came within `timeoutMs`.
bool sendText(const QString& path, const QByteArray& text, int timeoutMs = 5000);

class TAppCopyData : public QObject {
    Q_OBJECT
public:
    // Opens the exchange point `name` (empty: AppCopyDataWindowName of the own process id). A point left over
    // by an ended process of the same id is replaced.
    explicit TAppCopyData(const QString& name = {}, QObject* parent = nullptr);
    ~TAppCopyData() override;

    const QString& windowName() const { return name_; }
    // True when the point is open and can receive texts.
    bool listening() const;
    // The last text that arrived.
    const QByteArray& receivedText() const { return received_; }
    void clearReceivedText() { received_.clear(); }

    // Sends a text to the exchange point of the parent process (found once, then kept).
    bool SendToParent(const QByteArray& text);

    // Called after a text arrived (on the thread of the object).
    std::function<void(TAppCopyData&, const QByteArray&)> OnData;

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_ = nullptr;
    QByteArray received_;
    QString target_;
};

} // namespace vamo::ipc
