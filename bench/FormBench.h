#pragma once
// Opening a registered form on a client as the dispatcher opens it (form class, start value, first show loads it),
// for the benchmarks that compare a large client with a small one.
#include "bench/BenchSupport.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/ForcedWrites.h"
#include "framework/forms/TsForm.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vamo::bench {

// The settings object and a data module on a client for as long as it lives.
class FormClient {
public:
    explicit FormClient(vamo::test::ClientDb& client) : database_(client.db()), dm_(BasisDefs(), &client.db()), registration_(dm_)
    {
        dm_.LoadClientSettings();
        for (auto& [name, entries] : datamodule::BuildValueLists())
            BasisDefs().List(name) = entries;
    }
    FormClient(const FormClient&) = delete;
    FormClient& operator=(const FormClient&) = delete;

private:
    struct SettingsDatabase {
        explicit SettingsDatabase(TsDatabase& db) { BasisDefs().Database = &db; }
        ~SettingsDatabase() { BasisDefs().Database = nullptr; }
    };
    SettingsDatabase database_;
    datamodule::TDM_Vamo dm_;
    datamodule::DM_VamoRegistration registration_;
};

// A form the benchmark opens: what it is called in the output, its form class and its start lines.
struct FormOpening {
    const char* name;
    const char* word;
    QString start;
};

// The median seconds of opening the form class `word` with `start` (creation, first show with its load);
// `opened` sees the form of the last opening.
inline double openFormMedian(const char* word, const QString& start, const std::function<void(forms::TsForm&)>& opened = {})
{
    constexpr int runs = 7;
    const forms::FormFactory factory = forms::formClassFactory(QLatin1String(word));
    if (!factory)
        throw std::runtime_error(std::string("no form class for ") + word);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<forms::TsForm> form(factory(nullptr, {}));
        form->StartValue = start;
        form->show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        times.push_back(seconds(t));
        if (opened && run == runs - 1)
            opened(*form);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Messages a form would show are printed instead (a benchmark has nobody to answer them).
inline void printMessages()
{
    setMessageSeam([](const MessageRequest& r) {
        std::printf("message: %s\n", qPrintable(r.text));
        return int(mrOk);
    });
}

// A small client (2,000 cost lines over 2 accounts, 1,000 quantity rows of 2 senders) and a large one of the same
// density per account: `lines` cost lines over lines / 1,000 accounts, lines / 2 quantity rows, both filled by
// `fill(client, lines, accounts, quantityRows, senders)`.
struct SmallAndLargeClient {
    vamo::test::ClientDb small;
    vamo::test::ClientDb large;

    template <typename Fill>
    SmallAndLargeClient(int lines, Fill fill)
    {
        const int accounts = lines / 1000;
        fill(small, 2000, 2, 1000, 2);
        // The bulk fill runs without forced writes (the engine would sync every page); the forms read alike.
        SetForcedWrites(large.path(), vamo::test::embeddedParams(), false);
        QElapsedTimer timer;
        timer.start();
        fill(large, lines, accounts, lines / 2, accounts);
        std::printf("large client: %d cost lines over %d accounts, %d quantity rows, filled in %.1f s\n", lines,
                    accounts, lines / 2, seconds(timer));
    }
};

} // namespace vamo::bench
