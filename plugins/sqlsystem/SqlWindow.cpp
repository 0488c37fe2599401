/*
 * Lays the statement editor above the result grid, with a status line and buttons below, all
 * working on a session it does not own. Each run drops the previous result, detaching the grid
 * before destroying the model, and then keeps the new ResultModel. After every action `update`
 * enables commit and rollback only while a write is pending. Questions go through `confirm`, which
 * can be replaced so the window runs without message boxes.
 */
#include "plugins/sqlsystem/SqlWindow.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace vamo::sqltool {

SqlWindow::SqlWindow(SqlSession& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setWindowTitle(QStringLiteral("SQL-System"));
    // The default answer is No, so a stray Enter neither commits nor discards.
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, windowTitle(), q, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    editor_ = new QPlainTextEdit(split);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid_ = new QTableView(split);
    split->addWidget(editor_);
    split->addWidget(grid_);
    // The grid gets twice the editor's share of extra height.
    split->setStretchFactor(1, 2);
    layout->addWidget(split);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    auto* runButton = new QPushButton(QStringLiteral("&Ausführen"), this);
    runButton->setToolTip(QStringLiteral("Strg+Eingabe"));
    writing_ = new QCheckBox(QStringLiteral("&Schreiben"), this);
    writing_->setChecked(session_.writing());
    commit_ = new QPushButton(QStringLiteral("&Commit"), this);
    rollback_ = new QPushButton(QStringLiteral("&Rollback"), this);
    auto* close = new QPushButton(QStringLiteral("S&chließen"), this);
    buttons->addWidget(runButton);
    buttons->addWidget(writing_);
    buttons->addStretch();
    buttons->addWidget(commit_);
    buttons->addWidget(rollback_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(runButton, &QPushButton::clicked, this, &SqlWindow::run);
    // Ctrl+Return runs the statement just as the button does.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this), &QShortcut::activated, this, &SqlWindow::run);
    // Unchecking with a pending change asks first. On No the box is checked again, which re-enters
    // this handler with `on` true and only turns writing back on.
    connect(writing_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && session_.pending() && !this->confirm(QStringLiteral("Nicht festgeschriebene Änderungen verwerfen?"))) {
            writing_->setChecked(true);
            return;
        }
        session_.setWriting(on);
        update();
    });
    connect(commit_, &QPushButton::clicked, this, &SqlWindow::commit);
    connect(rollback_, &QPushButton::clicked, this, [this] {
        session_.rollback();
        status_->setText(QStringLiteral("Änderungen verworfen."));
        update();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    update();
    resize(900, 650);
}

// model_ is destroyed after this body, but the grid, a child widget, only later. Detaching first
// keeps the grid from holding a destroyed model.
SqlWindow::~SqlWindow()
{
    grid_->setModel(nullptr);
}

void SqlWindow::run()
{
    // selectedText separates lines with U+2029, so they are turned back into newlines; with no
    // selection, the whole text runs.
    const QString sql = editor_->textCursor().hasSelection() ? editor_->textCursor().selectedText().replace(QChar(0x2029), u'\n')
                                                            : editor_->toPlainText();
    if (sql.trimmed().isEmpty())
        return;
    // The old result is released (view first, then model) before execute, as the session requires.
    grid_->setModel(nullptr);
    model_.reset();
    try {
        SqlSession::Outcome out = session_.execute(sql);
        if (out.rows) {
            model_ = std::move(out.rows);
            grid_->setModel(model_.get());
            // After one page, for example, a million-row select reports "Erste 200 Zeilen"; a
            // result that fits in one page reports its full count.
            status_->setText(model_->canFetchMore() ? QStringLiteral("Erste %1 Zeilen; weitere beim Blättern.").arg(model_->rowCount())
                                                    : QStringLiteral("%1 Zeilen.").arg(model_->rowCount()));
        } else {
            // In writing mode the count carries a note that it is not yet committed.
            status_->setText(QStringLiteral("Ausgeführt, %1 Zeilen betroffen%2.")
                                 .arg(out.affected)
                                 .arg(session_.writing() ? QStringLiteral(" (noch nicht festgeschrieben)") : QString()));
        }
    } catch (const SqlToolError& e) {
        status_->setText(e.message());
    }
    update();
}

void SqlWindow::commit()
{
    // With nothing pending, it returns without asking and leaves the status unchanged.
    if (!session_.pending() || !confirm(QStringLiteral("Änderungen in der Datenbank festschreiben?")))
        return;
    try {
        session_.commit();
        status_->setText(QStringLiteral("Festgeschrieben."));
    } catch (const SqlToolError& e) {
        status_->setText(e.message());
    }
    update();
}

void SqlWindow::done(int result)
{
    // Every way of closing (the close button, Escape, accept) ends here. Refusing to discard keeps
    // the window open; otherwise the result is dropped before the rollback.
    if (session_.pending() && !confirm(QStringLiteral("Nicht festgeschriebene Änderungen verwerfen?")))
        return;
    grid_->setModel(nullptr);
    model_.reset();
    session_.rollback();
    QDialog::done(result);
}

void SqlWindow::update()
{
    commit_->setEnabled(session_.pending());
    rollback_->setEnabled(session_.pending());
}

} // namespace vamo::sqltool
