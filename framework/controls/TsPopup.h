#pragma once
// TsPopup: the drop-down list of a list edit. A frameless tool window that stays on top and shows without
// taking the focus from its edit; the edit sends it the keys. Typing searches incrementally: the typed
// characters (at most 32, started afresh after two seconds without a key) select the first line that begins
// with them.
#include <QElapsedTimer>
#include <QListWidget>

class TsPopup : public QListWidget {
    Q_OBJECT
public:
    explicit TsPopup(QWidget* owner);

    const QString& SearchText() const { return search_; }
    // Handles one typed character: true when it was consumed.
    bool TypeChar(QChar c);

signals:
    // Left button released: inside the list or not.
    void released(bool inside);

protected:
    // Every key its edit passes on is the list's: no shortcut of the window takes it first.
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString search_;
    QElapsedTimer lastKey_;
};
