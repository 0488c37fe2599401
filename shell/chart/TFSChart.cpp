/*
 * Builds and runs the chart form: four QChart pages in a stacked widget beside a control panel,
 * with zoom, scroll, print and copy buttons below. One list of SeriesData in series_ is shared by
 * all four pages. charts_ holds, per page, the chart, its view, the object names of its series,
 * its titles and its depth-effect settings. Every change to the data, the visible series, the bar
 * arrangement or the stairs box goes through rebuild, which removes a page's series and axes and
 * creates them again from series_. The ListBox1 row, the Notebook1 index and the ChartPage values
 * are the same number, so each handler picks its chart through activePage.
 */
#include "shell/chart/TFSChart.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPercentBarSeries>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vamo::chart {

namespace {

// Object names of the four charts, indexed by ChartPage; the constructor copies them into charts_
// before buildUi reads them.
const char* const chartNames[] = {"Chart1", "Chart2", "Chart4", "Chart7"};

// The bar arrangements of ComboBox1.
enum BarArrangement { BarsNone = 0, BarsSideBySide = 1, BarsStacked = 2, BarsStacked100 = 3 };

} // namespace

TFSChart::TFSChart(QWidget* owner) : forms::TsForm(owner)
{
    // series_ starts with PreparedSeries inactive entries, so rebuild draws no series until
    // AddSeries activates one.
    series_.resize(PreparedSeries);
    int prepared = 0;
    for (size_t page = 0; page < charts_.size(); ++page) {
        charts_[page].name = QString::fromLatin1(chartNames[page]);
        // The counter keeps running across pages: page 0 gets Series1 to Series5, page 1 gets
        // Series6 to Series10, and so on up to Series20 on page 3.
        for (int i = 0; i < PreparedSeries; ++i)
            charts_[page].seriesNames.push_back(QStringLiteral("Series%1").arg(++prepared));
    }
    // buildUi ends in rebuildAll, which reads charts_ and series_, so both must be filled before
    // this call.
    buildUi();
}

TFSChart::~TFSChart() = default;

QByteArray TFSChart::builtInDesign() const
{
    // The design text uses the form key as both object name and type, with a fixed caption, a
    // client size of 576 by 404, the colour and KeyPreview.
    const QByteArray key = formKey().toLatin1();
    return "object " + key + ": " + key
        + "\n  Caption = 'Chart'\n  ClientWidth = 576\n  ClientHeight = 404\n  Color = clNavy\n  KeyPreview = True\nend\n";
}

QWidget* TFSChart::buildPage(int page, const QString& name, const QColor& back)
{
    // Each page holds only the chart view, with no margins. The QChart pointer is kept in charts_
    // so rebuild can fill it again later, and the view takes ownership of the chart.
    auto* widget = new QWidget(Notebook1);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    ChartState& c = charts_[size_t(page)];
    c.chart = new QChart;
    c.chart->setObjectName(name);
    c.chart->setBackgroundBrush(back);
    c.chart->legend()->setAlignment(Qt::AlignRight);
    c.view = new QChartView(c.chart, widget);
    c.view->setObjectName(name + QStringLiteral("View"));
    c.view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(c.view, 1);
    return widget;
}

void TFSChart::buildUi()
{
    setWindowTitle(QStringLiteral("Chart"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    top->addWidget(Notebook1, 1);
    // Pages are added in ChartPage order, so a Notebook1 index equals the page value used by
    // charts_ and by the rows of ListBox1.
    Notebook1->addWidget(buildPage(LinePage, QStringLiteral("Chart1"), Qt::white));
    QWidget* barPage = buildPage(BarPage, QStringLiteral("Chart2"), QColor(0xFF, 0xFF, 0x80));
    // ComboBox1 sits under the bar chart, and its index is the BarArrangement that rebuild reads.
    ComboBox1 = new QComboBox(barPage);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Keine"), QStringLiteral("Nebeneinander"), QStringLiteral("Aufeinander"),
                         QStringLiteral("Aufeinander 100%")});
    barPage->layout()->addWidget(ComboBox1);
    Notebook1->addWidget(barPage);
    QWidget* areaPage = buildPage(AreaPage, QStringLiteral("Chart4"), Qt::white);
    // CheckBox4 switches the area page to stairs drawing.
    CheckBox4 = new QCheckBox(QStringLiteral("Stufen"), areaPage);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    areaPage->layout()->addWidget(CheckBox4);
    Notebook1->addWidget(areaPage);
    Notebook1->addWidget(buildPage(FastLinePage, QStringLiteral("Chart7"), Qt::white));

    auto* panel3 = new QWidget(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setFixedWidth(196);
    auto* right = new QVBoxLayout(panel3);
    auto* label1 = new QLabel(QStringLiteral("&Grafikarten:"), panel3);
    label1->setObjectName(QStringLiteral("Label1"));
    ListBox1 = new QListWidget(panel3);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems({QStringLiteral("Punktgrafik"), QStringLiteral("Bargrafik"), QStringLiteral("Flächengrafik"),
                        QStringLiteral("Strichgrafik")});
    label1->setBuddy(ListBox1);
    auto* label2 = new QLabel(QStringLiteral("Datenreihen"), panel3);
    label2->setObjectName(QStringLiteral("Label2"));
    CB_Charts = new QListWidget(panel3);
    CB_Charts->setObjectName(QStringLiteral("CB_Charts"));
    auto* row3d = new QHBoxLayout;
    auto* label6 = new QLabel(QStringLiteral("2D"), panel3);
    label6->setObjectName(QStringLiteral("Label6"));
    CheckBox1 = new QCheckBox(QStringLiteral("3&D:"), panel3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Checked from the start, which matches the view3D default in ChartState.
    CheckBox1->setChecked(true);
    row3d->addWidget(label6);
    row3d->addWidget(CheckBox1);
    ScrollBar2 = new QScrollBar(Qt::Horizontal, panel3);
    ScrollBar2->setObjectName(QStringLiteral("ScrollBar2"));
    // The range 1 to 100 is the depth percentage. The 15 set here is replaced by ListBox1Click
    // with the page's stored depth, which is 30 by default.
    ScrollBar2->setRange(1, 100);
    ScrollBar2->setValue(15);
    DRUCKER = new QPushButton(QStringLiteral("&Drucken"), panel3);
    DRUCKER->setObjectName(QStringLiteral("DRUCKER"));
    BitBtn3 = new QPushButton(QStringLiteral("&Kopieren"), panel3);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    right->addWidget(label1);
    right->addWidget(ListBox1);
    right->addWidget(label2);
    right->addWidget(CB_Charts, 1);
    right->addLayout(row3d);
    right->addWidget(ScrollBar2);
    right->addWidget(DRUCKER);
    right->addWidget(BitBtn3);
    top->addWidget(panel3);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bottom = new QHBoxLayout(panel1);
    const auto tool = [panel1, bottom](const char* name, Qt::ArrowType arrow) {
        auto* b = new QToolButton(panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        bottom->addWidget(b);
        return b;
    };
    // From the left: vertical -10 %, vertical +10 %, horizontal +10 %, horizontal -10 %.
    SpeedButton2 = tool("SpeedButton2", Qt::DownArrow);
    SpeedButton3 = tool("SpeedButton3", Qt::UpArrow);
    SpeedButton1 = tool("SpeedButton1", Qt::RightArrow);
    SpeedButton4 = tool("SpeedButton4", Qt::LeftArrow);
    const auto button = [panel1, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, panel1);
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("Zoom In"));
    BitBtn2 = button("BitBtn2", QStringLiteral("Zoom Out"));
    Button3 = button("Button3", QStringLiteral("Reset Zoom"));
    // Stays disabled until a zoom or scroll moves the active chart away from its reset view.
    Button3->setEnabled(false);
    bottom->addStretch(1);
    outer->addWidget(panel1);

    // Signals are connected only after every widget exists, because the handlers touch several of
    // them.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ScrollBar2Change(); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });
    connect(CB_Charts, &QListWidget::itemChanged, this, [this] { CB_ChartsClickCheck(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(DRUCKER, &QPushButton::clicked, this, [this] { BT_DruckClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // Every page starts with the shadow effect, since view3D defaults to true.
    for (int page = 0; page < 4; ++page)
        applyDepth(page);
    rebuildAll();
}

void TFSChart::FormCreate()
{
    // Setting the row emits currentRowChanged only when the row really changes, so ListBox1Click
    // is also called directly. This syncs the page, the zoom and the depth controls in every case.
    ComboBox1->setCurrentIndex(BarsNone);
    ListBox1->setCurrentRow(BarPage);
    ListBox1Click();
    CB_Charts->clear();
}

int TFSChart::activePage() const { return Notebook1->currentIndex(); }

QString TFSChart::seriesName(int page, int index) const
{
    const auto& names = charts_[size_t(page)].seriesNames;
    // An index outside the page's name list gives an empty string, for example index 5 before any
    // AddSeries has gone past the five prepared slots.
    return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : QString();
}

void TFSChart::ClearSeries()
{
    // The points and captions stay; only the active flag is cleared. rebuild then draws no series,
    // and the bottom axis falls back to a single blank category.
    for (auto& s : series_)
        s.active = false;
    // Blocks CB_Charts signals while the list is emptied, so CB_ChartsClickCheck does not run on a
    // half-cleared list.
    const QSignalBlocker block(CB_Charts);
    CB_Charts->clear();
    rebuildAll();
}

void TFSChart::AddSeries(int index, const QString& caption, const QString& chartTitle, const QString& bottomAxisTitle,
                         const QString& leftAxisTitle, const QStringList& values)
{
    // A negative index is ignored.
    if (index < 0)
        return;
    {
        const QSignalBlocker block(CB_Charts);
        // An existing row is relabelled only when the series is already active and that row
        // exists. Otherwise a new checked row is appended at the end of CB_Charts, whatever the
        // index. The blocker keeps setCheckState from firing CB_ChartsClickCheck before the series
        // is stored.
        if (size_t(index) < series_.size() && series_[size_t(index)].active && index < CB_Charts->count()) {
            CB_Charts->item(index)->setText(caption);
        } else {
            auto* item = new QListWidgetItem(caption, CB_Charts);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    // series_ grows to hold the index, and the new slots in between are inactive.
    if (size_t(index) >= series_.size())
        series_.resize(size_t(index) + 1);
    for (auto& c : charts_) {
        // Each page's name list is extended to the same length, named from the chart name and the
        // current count. For example, page 1 with five names gets Chart2serie5 next.
        while (c.seriesNames.size() < series_.size())
            c.seriesNames.push_back(c.name + QStringLiteral("serie") + QString::number(c.seriesNames.size()));
        // The titles are shared: the latest AddSeries call sets them for all four charts.
        c.title = chartTitle;
        c.bottomTitle = bottomAxisTitle;
        c.leftTitle = leftAxisTitle;
    }
    SeriesData& s = series_[size_t(index)];
    s.caption = caption;
    s.points = parsePoints(values);
    s.active = true;
    // All four pages are redrawn, since every page shows the same series.
    rebuildAll();
}

void TFSChart::rebuildAll()
{
    for (int page = 0; page < 4; ++page)
        rebuild(page);
}

void TFSChart::rebuild(int page)
{
    ChartState& c = charts_[size_t(page)];
    QChart* chart = c.chart;
    // removeAllSeries deletes the previous series. The axes are removed and deleted separately, so
    // each rebuild starts with none.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(c.title);
    // The null checks let rebuild run before these widgets exist, falling back to no arrangement
    // and no stairs.
    const int arrangement = ComboBox1 ? ComboBox1->currentIndex() : BarsNone;
    const bool stairs = CheckBox4 && CheckBox4->isChecked();

    // The category labels come from the active series with the most points, and on a tie the
    // earlier series wins. Example: active series with 3 and 5 points give the five labels of the
    // second.
    QStringList categories;
    for (const auto& s : series_)
        if (s.active && qsizetype(s.points.size()) > categories.size()) {
            categories.clear();
            for (const auto& p : s.points)
                categories << p.label;
        }
    auto* bottom = new QBarCategoryAxis;
    bottom->setObjectName(QStringLiteral("BottomAxis"));
    // An empty label list is replaced by one blank category, so the axis always has an entry.
    bottom->append(categories.isEmpty() ? QStringList{QString()} : categories);
    bottom->setTitleText(c.bottomTitle);
    auto* left = new QValueAxis;
    left->setObjectName(QStringLiteral("LeftAxis"));
    left->setTitleText(c.leftTitle);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    const auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(left);
    };

    // With an arrangement, all sets share one bar series of the matching type. With BarsNone, each
    // series gets its own QBarSeries.
    if (page == BarPage) {
        QAbstractBarSeries* shared = nullptr;
        if (arrangement == BarsSideBySide)
            shared = new QBarSeries;
        else if (arrangement == BarsStacked)
            shared = new QStackedBarSeries;
        else if (arrangement == BarsStacked100)
            shared = new QPercentBarSeries;
        for (size_t i = 0; i < series_.size(); ++i) {
            const SeriesData& s = series_[i];
            if (!s.active)
                continue;
            auto* set = new QBarSet(s.caption);
            set->setObjectName(c.seriesNames[i]);
            set->setColor(seriesColor(int(i)));
            for (const auto& p : s.points)
                set->append(p.value);
            if (shared) {
                shared->append(set);
            } else {
                // No arrangement: every series over the full category width, the later ones in front.
                auto* own = new QBarSeries;
                own->setObjectName(c.seriesNames[i]);
                own->setBarWidth(0.8);
                own->append(set);
                attach(own);
            }
        }
        if (shared) {
            shared->setObjectName(c.name + QStringLiteral("Bars"));
            attach(shared);
        }
    } else {
        for (size_t i = 0; i < series_.size(); ++i) {
            const SeriesData& s = series_[i];
            if (!s.active)
                continue;
            const QColor color = seriesColor(int(i));
            // On the line page only the series at index 2 is drawn as stairs. On the area page
            // every series is, while CheckBox4 is checked.
            const bool stepped = (page == LinePage && i == 2) || (page == AreaPage && stairs);
            auto* line = new QLineSeries;
            if (stepped) {
                for (const auto& [x, y] : stairPoints(s.points))
                    line->append(x, y);
            } else {
                // Without stairs, each point's x is its position, which matches its category index
                // on the bottom axis.
                for (size_t k = 0; k < s.points.size(); ++k)
                    line->append(double(k), s.points[k].value);
            }
            QAbstractSeries* shown = line;
            if (page == AreaPage) {
                auto* area = new QAreaSeries(line);
                // The line becomes the area's child, so it is deleted together with the area when
                // the next rebuild removes all series.
                line->setParent(area);
                area->setColor(color);
                area->setBorderColor(color.darker());
                shown = area;
            } else {
                QPen pen(color);
                pen.setWidth(2);
                line->setPen(pen);
                // Only the line page marks its points; the fast-line page draws bare lines.
                line->setPointsVisible(page == LinePage);
            }
            shown->setName(s.caption);
            shown->setObjectName(c.seriesNames[i]);
            attach(shown);
        }
    }
    // A percentage stack is fixed to 0 to 100. Every other case uses valueRange, stacked only for
    // BarsStacked, and then rounds it to tidy tick values.
    if (page == BarPage && arrangement == BarsStacked100) {
        left->setRange(0, 100);
    } else {
        const auto [low, high] = valueRange(series_, page == BarPage && arrangement == BarsStacked);
        left->setRange(low, high);
        left->applyNiceNumbers();
    }
}

void TFSChart::ListBox1Click()
{
    const int page = ListBox1->currentRow();
    // A row outside 0 to 3, such as -1 when nothing is selected, changes nothing.
    if (page < 0 || page > 3)
        return;
    Notebook1->setCurrentIndex(page);
    // Switching pages discards that page's zoom and scroll, so the reset button is disabled.
    charts_[size_t(page)].chart->zoomReset();
    Button3->setEnabled(false);
    // The blockers keep setValue from calling ScrollBar2Change, which would write the depth back
    // and replace the effect again.
    const QSignalBlocker block1(CheckBox1);
    const QSignalBlocker block2(ScrollBar2);
    CheckBox1->setChecked(charts_[size_t(page)].view3D);
    ScrollBar2->setEnabled(charts_[size_t(page)].view3D);
    ScrollBar2->setValue(charts_[size_t(page)].depth);
}

void TFSChart::CheckBox1Click()
{
    const int page = activePage();
    // The 3D flag is stored per page and applied again; the scroll bar can be used only while the
    // flag is on.
    charts_[size_t(page)].view3D = CheckBox1->isChecked();
    ScrollBar2->setEnabled(CheckBox1->isChecked());
    applyDepth(page);
}

void TFSChart::ScrollBar2Change()
{
    const int page = activePage();
    // Only the active page's depth changes; the other pages keep their own.
    charts_[size_t(page)].depth = ScrollBar2->value();
    applyDepth(page);
}

void TFSChart::applyDepth(int page)
{
    // The "3D" view: the chart drawn with a shadow whose offset grows with the depth percentage.
    const ChartState& c = charts_[size_t(page)];
    // Passing null removes the effect the view currently has.
    if (!c.view3D) {
        c.view->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(0);
    effect->setColor(QColor(0, 0, 0, 90));
    // Example: the default depth of 30 gives a shadow offset of 10 pixels right and down, and
    // depth 1 gives about 0.33.
    const double offset = c.depth / 3.0;
    effect->setOffset(offset, offset);
    c.view->setGraphicsEffect(effect);
}

// Only the bar page depends on the arrangement.
void TFSChart::ComboBox1Change() { rebuild(BarPage); }

// Only the area page reads CheckBox4.
void TFSChart::CheckBox4Click() { rebuild(AreaPage); }

void TFSChart::CB_ChartsClickCheck()
{
    // List row i switches series i. Rows or series beyond the shorter of the two are left
    // unchanged.
    for (int i = 0; i < CB_Charts->count() && size_t(i) < series_.size(); ++i)
        series_[size_t(i)].active = CB_Charts->item(i)->checkState() == Qt::Checked;
    rebuildAll();
}

void TFSChart::zoomActive(double factor)
{
    // A factor above 1 zooms in and one below 1 zooms out; either way the reset button becomes
    // usable.
    chart(activePage())->zoom(factor);
    Button3->setEnabled(true);
}

void TFSChart::BitBtn1Click() { zoomActive(1.2); }

void TFSChart::BitBtn2Click() { zoomActive(0.8); }

void TFSChart::Button3Click()
{
    chart(activePage())->zoomReset();
    Button3->setEnabled(false);
}

void TFSChart::scrollActive(double horizontal, double vertical)
{
    // p % of an axis's range is p % of the plot area's extent.
    QChart* c = chart(activePage());
    const QRectF area = c->plotArea();
    // Example: on a plot area 500 pixels wide, a step of 0.1 scrolls 50 pixels.
    c->scroll(area.width() * horizontal, area.height() * vertical);
    Button3->setEnabled(true);
}

void TFSChart::SpeedButton1Click() { scrollActive(0.1, 0); }

void TFSChart::SpeedButton4Click() { scrollActive(-0.1, 0); }

void TFSChart::SpeedButton3Click() { scrollActive(0, 0.1); }

void TFSChart::SpeedButton2Click() { scrollActive(0, -0.1); }

void TFSChart::printChart(QPrinter& printer)
{
    // The painter opens the printer's page. The view renders into the painter's device area and
    // fits the page.
    QPainter painter(&printer);
    chartView(activePage())->render(&painter);
}

// Applied before the preview opens, so each render in the preview uses the narrow margins.
void TFSChart::preparePrint() { chart(activePage())->setMargins(QMargins(5, 5, 5, 5)); }

void TFSChart::BT_DruckClick()
{
    preparePrint();
    // The preview emits paintRequested whenever it needs pages, and each request draws the active
    // chart again.
    QPrintPreviewDialog preview(this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { printChart(*printer); });
    preview.exec();
}

void TFSChart::BitBtn3Click()
{
    // grab renders the view to a pixmap. When no clipboard is available, nothing is copied.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(chartView(activePage())->grab().toImage());
}

} // namespace vamo::chart
