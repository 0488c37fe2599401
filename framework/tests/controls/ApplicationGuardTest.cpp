// A failure that an event handler lets through (a key, a timer, a queued call) is shown in the message dialog by
// the application object, and the program goes on handling events.
#include "framework/controls/GuardedApplication.h"
#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataTypes.h"
#include "tests/TestApplication.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <functional>

namespace {

struct GuardMessages {
    QStringList texts;
    GuardMessages()
    {
        setMessageSeam([this](const MessageRequest& r) {
            texts << r.text;
            return int(mrOk);
        });
    }
    ~GuardMessages() { setMessageSeam({}); }
};

// A widget whose key handler fails with what the case throws.
class FailingWidget : public QWidget {
public:
    std::function<void()> fail;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override
    {
        ++keys;
        fail();
    }
};

struct GuardCase {
    const char* name;
    std::function<void()> fail;
    QStringList shown;
};

} // namespace

TEST(ApplicationGuard, AFailureInAHandlerIsShownAndTheProgramGoesOn)
{
    ASSERT_NE(qobject_cast<vamo::controls::GuardedApplication*>(QCoreApplication::instance()), nullptr);
    const vamo::test::ProgramGuard programGuard; // the programs' guard, not the test programs' one
    const GuardCase cases[] = {
        {"program's error", [] { throw EConvertError(QStringLiteral("'x5' ist kein gültiger Integerwert")); },
         {"'x5' ist kein gültiger Integerwert"}},
        {"library's error", [] { throw std::runtime_error("vector::_M_range_check"); }, {"vector::_M_range_check"}},
        {"anything else", [] { throw 42; }, {"Unbekannter Fehler"}},
        {"silent abort", [] { Abort(); }, {}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardMessages messages;
        FailingWidget widget;
        widget.fail = c.fail;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        EXPECT_NO_THROW(QCoreApplication::sendEvent(&widget, &press));
        EXPECT_EQ(messages.texts, c.shown);
        // A timer's handler fails the same way; the next events are handled as before.
        messages.texts.clear();
        QTimer::singleShot(0, &widget, c.fail);
        EXPECT_NO_THROW(QCoreApplication::processEvents());
        EXPECT_EQ(messages.texts, c.shown);
        widget.fail = [] {};
        QCoreApplication::sendEvent(&widget, &press);
        EXPECT_EQ(widget.keys, 2);
    }
}

TEST(ApplicationGuard, InATestProgramAFailureInAHandlerFailsTheRunningTest)
{
    FailingWidget widget;
    widget.fail = [] { throw EConvertError(QStringLiteral("'x5' ist kein gültiger Integerwert")); };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_NONFATAL_FAILURE(QCoreApplication::sendEvent(&widget, &press), "'x5' ist kein gültiger Integerwert");
    QTimer::singleShot(0, &widget, [] { throw std::runtime_error("vector::_M_range_check"); });
    EXPECT_NONFATAL_FAILURE(QCoreApplication::processEvents(), "vector::_M_range_check");
    // A silent abort stays silent, as in the programs.
    widget.fail = [] { Abort(); };
    QCoreApplication::sendEvent(&widget, &press);
    EXPECT_EQ(widget.keys, 2);
}

// A control that catches its own action's failure shows it as a message, which offscreen is only printed: in a test
// program it fails the running test all the same, unless the test declared it expected.
TEST(ApplicationGuard, InATestProgramAFailedUserActionThatAControlShowsFailsTheRunningTest)
{
    GuardMessages messages;
    const auto failingAction = [] {
        return vamo::controls::runGuarded([] { throw EConvertError(QStringLiteral("'x5' ist kein gültiger Integerwert")); });
    };
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(failingAction()), "'x5' ist kein gültiger Integerwert");
    {
        const vamo::test::ExpectedActionErrors expected;
        EXPECT_FALSE(failingAction());
        EXPECT_EQ(expected.texts(), QStringList{QStringLiteral("'x5' ist kein gültiger Integerwert")});
    }
    // A silent abort stays silent, as in the programs.
    EXPECT_FALSE(vamo::controls::runGuarded([] { Abort(); }));
    EXPECT_EQ(messages.texts, QStringList(2, QStringLiteral("'x5' ist kein gültiger Integerwert")));
}

// A failure shown in the caller's own message (style, caption, text with the failure's text as argument) is told to
// the application all the same, and the message is the one asked for; an abort stays silent.
TEST(ApplicationGuard, AFailureInTheCallersOwnMessageIsToldToTheApplication)
{
    std::vector<MessageRequest> shown;
    setMessageSeam([&](const MessageRequest& r) {
        shown.push_back(r);
        return int(mrNo);
    });
    const EVamo error(QStringLiteral("Satz gesperrt"));
    {
        const vamo::test::ExpectedActionErrors expected;
        EXPECT_EQ(vamo::controls::showActionError(error, QStringLiteral("?JN"), QStringLiteral("Neuanlage"),
                                                  QStringLiteral("Nicht gespeichert:\n%s\nNochmals?"), QString(),
                                                  {error.text()}),
                  mrNo);
        EXPECT_EQ(vamo::controls::showActionError(error, QStringLiteral("!")), mrNo);
        EXPECT_EQ(expected.texts(), QStringList(2, QStringLiteral("Satz gesperrt")));
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].style.kind, MessageKind::Confirmation);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Neuanlage"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Nicht gespeichert:\nSatz gesperrt\nNochmals?"));
    EXPECT_EQ(shown[1].style.kind, MessageKind::Warning);
    EXPECT_EQ(shown[1].text, QStringLiteral("Satz gesperrt"));
    EXPECT_EQ(vamo::controls::showActionError(EAbort(), QStringLiteral("!")), mrNone);
    EXPECT_EQ(shown.size(), 2u);
    setMessageSeam({});
}

// Every message that shows a caught failure goes through showActionError, where the test programs see it: a sweep of
// the sources finds the catch blocks (and the functions taking an exception) that pass the failure into a message
// dialog of their own.
namespace shownErrors {

// The source with its comments and its string and character literals blanked; line breaks are kept.
QString blanked(const QString& s)
{
    QString out = s;
    const auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < out.size(); ++k)
            if (out[k] != u'\n')
                out[k] = u' ';
    };
    qsizetype i = 0;
    while (i < s.size()) {
        if (s.mid(i, 2) == QLatin1String("//")) {
            qsizetype end = s.indexOf(u'\n', i);
            end = end < 0 ? s.size() : end;
            blank(i, end);
            i = end;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? s.size() : end + 2;
            blank(i, end);
            i = end;
        } else if (s[i] == u'"' && i > 0 && s[i - 1] == u'R' && s.indexOf(u'(', i) > i) { // R"delimiter( ... )delimiter"
            const QString end = u')' + s.mid(i + 1, s.indexOf(u'(', i) - i - 1) + u'"';
            qsizetype j = s.indexOf(end, i);
            j = j < 0 ? s.size() : j + end.size() - 1;
            blank(i + 1, j);
            i = j + 1;
        } else if (s[i] == u'"' || (s[i] == u'\'' && (i == 0 || !s[i - 1].isDigit()))) {
            const QChar quote = s[i];
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != quote)
                j += s[j] == u'\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The index of the bracket closing the one at `open`; the size when it is not closed.
qsizetype closing(const QString& s, qsizetype open)
{
    const QChar o = s[open];
    const QChar c = o == u'(' ? u')' : u'}';
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        if (s[i] == o)
            ++depth;
        else if (s[i] == c && --depth == 0)
            return i;
    }
    return s.size();
}

// "file:line: call" for each message dialog given the failure caught (or taken as a parameter) around it.
QStringList findings(const QString& file, const QString& source)
{
    // A catch clause naming what it caught, or a parameter list taking an exception (a function, a lambda).
    static const QRegularExpression handler(
        QStringLiteral(R"((?:\bcatch\s*\(\s*(?:const\s+)?[\w:]+\s*&\s*(\w+)\s*\))"
                       R"(|\([^()]*?\bconst\s+(?:std::exception|E[A-Z]\w*)\s*&\s*(\w+)[^()]*\))"
                       R"(\s*(?:const\s*)?(?:noexcept\s*)?)\s*\{)"));
    static const QRegularExpression message(QStringLiteral(R"(\b(sMessageDlg|ShowMessage|QMessageBox::\w+)\s*\()"));
    const QString s = blanked(source);
    QStringList out;
    for (auto it = handler.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(name));
        const qsizetype body = m.capturedEnd() - 1;
        const QString block = s.mid(body, closing(s, body) - body + 1);
        for (auto call = message.globalMatch(block); call.hasNext();) {
            const QRegularExpressionMatch c = call.next();
            const qsizetype open = c.capturedEnd() - 1;
            if (block.mid(open, closing(block, open) - open + 1).contains(named))
                out << QStringLiteral("%1:%2: %3")
                           .arg(file)
                           .arg(s.left(body + c.capturedStart()).count(u'\n') + 1)
                           .arg(c.captured(1));
        }
    }
    return out;
}

} // namespace shownErrors

TEST(ShownErrorsSweep, RecognisesAFailureShownPastTheGuard)
{
    struct Case {
        const char* source;
        int found;
    };
    const Case cases[] = {
        {"try { f(); } catch (const EVamo& e) { sMessageDlg(\"!\", QString(), e.text(), QString(), {}); }", 1},
        {"try { f(); } catch (const std::exception& ex) {\n  g();\n  QMessageBox::warning(w, \"T\", ex.what());\n}", 1},
        {"try { f(); } catch (const EAbort&) {} catch (const EDatabaseError& err) {\n"
         "  sMessageDlg(\"!o\", \"Neuanlage\", \"Fehler\\n%s\", \"k_1\", {QString::fromUtf8(err.what())}); }",
         1},
        {"void tell(const std::exception& error)\n{\n    sMessageDlg(\"!\", \"\", errorText(error), \"\", {});\n}", 1},
        {"auto f = [](const EVamo& e) { ShowMessage(e.text()); };", 1},
        // Through the guard, or a message of its own without the failure: none.
        {"try { f(); } catch (const EVamo& e) { controls::showActionError(e, \"!\"); }", 0},
        {"try { f(); } catch (const EVamo&) { sMessageDlg(\"!\", \"\", \"Datei fehlt\", \"\", {}); }", 0},
        {"try { f(); } catch (const EVamo& e) {\n  log(e.text());\n  sMessageDlg(\"?\", \"\", \"Weiter?\", \"\", {error});\n}", 0},
        {"// catch (const EVamo& e) { sMessageDlg(\"!\", \"\", e.text(), \"\", {}); }\nvoid f() {}", 0},
        {"const char* t = \"catch (const EVamo& e) { sMessageDlg(e.text()); }\";", 0},
        {"auto q = QStringLiteral(R\"(where A = \"x\")\");\ntry { f(); } catch (const EVamo& e) { sMessageDlg(e.text()); }", 1},
        {"void f(const TDataSet& e) { sMessageDlg(\"!\", \"\", e.Name(), \"\", {}); }", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(shownErrors::findings(QStringLiteral("x.cpp"), QString::fromUtf8(c.source)).size(), c.found);
    }
}

TEST(ShownErrorsSweep, NoSourceShowsACaughtFailurePastTheGuard)
{
    const QString root = qEnvironmentVariable("VAMO_SOURCE_DIR");
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/framework/controls/UserAction.cpp"))) << root.toStdString();
    QStringList found;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        const QStringList parts = rel.split(u'/');
        // The tests provoke failures on purpose, the plug-ins are libraries of their own without the guard, and the
        // guard itself shows the message.
        const bool skipped = rel == QLatin1String("framework/controls/UserAction.cpp")
                             || parts.first() == QLatin1String("bench") || parts.first() == QLatin1String("plugins")
                             || std::any_of(parts.begin(), parts.end() - 1, [](const QString& part) {
                                    return part == QLatin1String("tests") || part.startsWith(u'.')
                                           || part.startsWith(QLatin1String("build"));
                                });
        if (skipped)
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << rel.toStdString();
        found << shownErrors::findings(rel, QString::fromUtf8(file.readAll()));
        ++files;
    }
    EXPECT_GT(files, 500);
    EXPECT_TRUE(found.isEmpty()) << "Shown past showActionError:\n" << found.join(u'\n').toStdString();
}
