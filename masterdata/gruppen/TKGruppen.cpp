/*
 * Supplies the table of the five group kinds and the one grid-list form they share. The kind is
 * found from the form's key and falls back to the first entry. builtInDesign reads the shared
 * design resource and swaps in the kind's class name, caption and layout, with the texts rendered
 * by designString. FormCreate filters the table by the kind's SATZART and gives the ident kind its
 * own fetch, lock and Enter settings before it calls setupGridList. Registration runs once, and it
 * initialises the design resource before any form class is registered.
 */
#include "masterdata/gruppen/TKGruppen.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/Codec.h"
#include "framework/data/DataSource.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QFile>
#include <QStatusBar>

// Outside any namespace, as the resource initialiser requires.
static void initGruppenDesigns() { Q_INIT_RESOURCE(gruppen_designs); }

namespace vamo::masterdata {

const std::vector<GroupKind>& groupKinds()
{
    // Built once on the first call. groupKindOf and Kind hand out pointers and references into it,
    // and these stay valid for the whole run.
    static const std::vector<GroupKind> kinds{
        {QStringLiteral("TKKostenstellenGruppen"), QStringLiteral("Kostenstellen Gruppen"), QStringLiteral("K"),
         QStringLiteral("VA_Kostenstellen_Gruppen"), false},
        {QStringLiteral("TKKostentraegerGruppen"), QStringLiteral("Kostenträger Gruppen"), QStringLiteral("T"),
         QStringLiteral("VA_Kostentraeger_Gruppen"), false},
        {QStringLiteral("TKKostenartenGruppen"), QStringLiteral("Kostenarten Gruppen"), QStringLiteral("A"),
         QStringLiteral("VA_Kostenarten_Gruppen"), false},
        {QStringLiteral("TKIdentnummernGruppen"), QStringLiteral("Identnummern Gruppen"), QStringLiteral("I"),
         QStringLiteral("VA_Identnummern_Gruppen"), true},
        {QStringLiteral("TKLeistungsartenGruppen"), QStringLiteral("Leistungsarten Gruppen"), QStringLiteral("L"),
         QStringLiteral("VA_Leistungs_Gruppen"), false},
    };
    return kinds;
}

const GroupKind* groupKindOf(const QString& formClass)
{
    // The first match wins, so "tkidentnummerngruppen" finds the ident entry.
    for (const GroupKind& k : groupKinds())
        if (k.formClass.compare(formClass, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// Runs of printable ASCII go inside one pair of quotes, and every other character becomes #<code>
// outside them. For example, "Kostenträger Gruppen" gives 'Kosten'#<code of ä>'r Gruppen', "it's"
// gives 'it''s', and an empty text gives ''.
QByteArray designString(const QString& text)
{
    QByteArray out;
    bool quoted = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 32 && u < 127) {
            if (!quoted)
                out += '\'';
            quoted = true;
            out += char(u);
            if (u == '\'')
                out += '\'';
            continue;
        }
        if (quoted)
            out += '\'';
        quoted = false;
        // When the codec gives a negative value, the Unicode code of the character is written
        // instead.
        const int byte = codec::win1252Byte(c);
        const QByteArray code = QByteArray::number(byte >= 0 ? byte : int(u));
        out += '#' + code;
    }
    if (quoted)
        out += '\'';
    if (out.isEmpty())
        out = "''";
    return out;
}

TKGruppen::TKGruppen(QWidget* owner) : TGridListForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

// A form key that names no kind gets the cost-centre groups, so callers always receive a valid
// reference.
const GroupKind& TKGruppen::Kind() const
{
    const GroupKind* kind = groupKindOf(formKey());
    return kind ? *kind : groupKinds().front();
}

QByteArray TKGruppen::builtInDesign() const
{
    forms::initDesignResources();
    QFile file(QStringLiteral(":/designs/TKGruppen.txt"));
    // A missing resource yields an empty design.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    const GroupKind& k = Kind();
    // mid(1) drops the leading letter to make the component name: "TKKostenartenGruppen" gives
    // "object KKostenartenGruppen: TKKostenartenGruppen".
    text.replace("object Gruppen: TKGruppen", "object " + k.formClass.mid(1).toLatin1() + ": " + k.formClass.toLatin1());
    text.replace("Caption = 'Gruppen'", "Caption = " + designString(k.caption));
    text.replace("LoadDefs = 'VA_Gruppen'", "LoadDefs = " + designString(k.layout));
    return text;
}

void TKGruppen::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_Gruppen, QStringLiteral("TA_Gruppen"))
        .bind(DS_Gruppen, QStringLiteral("DS_Gruppen"))
        .bind(GR_Gruppen, QStringLiteral("GR_Gruppen"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"));
}

void TKGruppen::FormCreate()
{
    const GroupKind& k = Kind();
    TA_Gruppen->Satzarten().ParamByName(QStringLiteral("Satzart")).Value = k.satzart;
    // Only the ident kind changes the table's fetch and locking settings and the grid's Enter key.
    if (k.identVariant) {
        TA_Gruppen->SetBufferchunks(50);
        TA_Gruppen->FetchMaxRecords = 20;
        TA_Gruppen->Locking = true;
        GR_Gruppen->EnterAsTab = true;
    }
    GridListParts p;
    p.table = TA_Gruppen;
    p.grid = GR_Gruppen;
    p.navBar = pNavBar1;
    p.filterEdit = ED_Filter;
    p.statusBar = StatusBar1;
    p.multiSelect = !k.identVariant;
    p.editActions = !k.identVariant;
    setupGridList(p);
}

namespace {

template <class F>
void registerGroupForm(const QString& name)
{
    forms::registerFormClass(name, [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
        return forms::TsForm::create<F>(owner, maskName);
    });
}

} // namespace

void registerGruppenForms()
{
    // A function-local static set by a lambda runs its body once, even when several threads call
    // at the same time. The resource is initialised before the classes are registered.
    static const bool done = [] {
        initGruppenDesigns();
        registerGroupForm<TKKostenstellenGruppen>(QStringLiteral("TKKostenstellenGruppen"));
        registerGroupForm<TKKostentraegerGruppen>(QStringLiteral("TKKostentraegerGruppen"));
        registerGroupForm<TKKostenartenGruppen>(QStringLiteral("TKKostenartenGruppen"));
        registerGroupForm<TKIdentnummernGruppen>(QStringLiteral("TKIdentnummernGruppen"));
        registerGroupForm<TKLeistungsartenGruppen>(QStringLiteral("TKLeistungsartenGruppen"));
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
