// Random and mutated texts never crash the reader or the builder: they read, or fail with EStreamError.
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/tests/forms/FormTexts.h"
#include "framework/tests/forms/TestClasses.h"

#include <gtest/gtest.h>
#include <random>

using namespace vamo::forms;

namespace {

QByteArray mutate(QByteArray text, std::mt19937& rng)
{
    static const char* const pieces[] = {"'", "#", "+", "(", ")", "<", ">", "[", "]", "{", "}", "=", ":", "end",
                                         "object X: TPanel\n", "item\n", "#99999", "$", "-", "\n", "1.5e", "''"};
    std::uniform_int_distribution<int> op(0, 5);
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !text.isEmpty(); ++s) {
        const qsizetype at = qsizetype(rng() % quint32(text.size()));
        switch (op(rng)) {
        case 0: text[at] = char(rng() % 256); break;
        case 1: text.remove(at, 1 + qsizetype(rng() % 20)); break;
        case 2: text.insert(at, pieces[rng() % std::size(pieces)]); break;
        case 3: text.truncate(at); break;
        case 4: {
            const qsizetype len = std::min<qsizetype>(text.size() - at, 1 + qsizetype(rng() % 200));
            text.insert(qsizetype(rng() % quint32(text.size())), text.mid(at, len));
            break;
        }
        default: std::swap(text[at], text[qsizetype(rng() % quint32(text.size()))]); break;
        }
    }
    return text;
}

} // namespace

TEST(StreamFuzz, MutatedFormTextsReadOrFailCleanly)
{
    const QByteArray base = QByteArray(test::kKostenstellenForm);
    auto registry = test::makeTestRegistry();
    std::mt19937 rng(20261214);
    int read = 0;
    for (int i = 0; i < 4000; ++i) {
        const QByteArray text = mutate(base, rng);
        StreamObject tree;
        try {
            tree = readStreamBytes(text);
        } catch (const EStreamError&) {
            continue;
        }
        ++read;
        // What reads, writes and reads back unchanged.
        const QByteArray written = writeStreamBytes(tree);
        ASSERT_EQ(readStreamBytes(written), tree) << text.constData();
        if (i % 5 == 0) {
            QWidget form;
            ComponentBuilder builder(*registry, [](const ReaderIssue&) { return true; });
            try {
                builder.build(tree, &form, *registry->find(QStringLiteral("TForm")));
                (void)writeStreamBytes(dumpComponents(&form));
            } catch (const EStreamError&) {
            }
        }
    }
    EXPECT_GT(read, 10); // the mutations leave enough readable texts to exercise the builder
}

TEST(StreamFuzz, RandomBytesFailCleanly)
{
    std::mt19937 rng(4711);
    for (int i = 0; i < 500; ++i) {
        QByteArray text = "object F: TForm\n";
        const int n = int(rng() % 400);
        for (int k = 0; k < n; ++k)
            text += char(rng() % 128);
        try {
            const StreamObject tree = readStreamBytes(text);
            ASSERT_EQ(readStreamBytes(writeStreamBytes(tree)), tree);
        } catch (const EStreamError&) {
        }
    }
}
