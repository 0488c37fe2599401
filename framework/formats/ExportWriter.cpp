/*
 * Implements the streaming CSV and XML export writers and the helpers that drive them. A caller
 * takes the fields from exportFieldsOf and a writer from makeExportWriter or one of the two
 * makers, hands it rows one at a time (writeDataSetRows walks a whole data set), and must call
 * finish. finish writes what is still buffered or closes the table; with ExportFile, commit
 * follows finish. The CSV writer gathers lines in a byte buffer and writes it out in chunks of at
 * least kFlushSize, while the XML writer hands each row straight to XmlDataWriter.
 */
#include "framework/formats/ExportWriter.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/data/DataSet.h"
#include "framework/data/FieldValues.h"
#include "framework/formats/CsvFiles.h"
#include "framework/formats/XmlDataWriter.h"
#include "framework/formats/XmlFieldTypes.h"

#include <QFileInfo>

namespace vamo::exchange {

namespace {

// Example: with 40-byte lines, bytes reach the device roughly every 1639 lines (65536 / 40,
// rounded up), not line by line.
constexpr qsizetype kFlushSize = 64 * 1024;

void writeAll(QIODevice& device, QByteArray& buffer, bool force)
{
    // An empty buffer is never written; without force, a buffer under kFlushSize waits for more
    // lines.
    if (buffer.isEmpty() || (!force && buffer.size() < kFlushSize))
        return;
    // A short write throws and keeps the buffer, since it is cleared only after a complete write.
    if (device.write(buffer) != buffer.size())
        throw EFileError(QStringLiteral("Die Exportdatei kann nicht geschrieben werden: %1").arg(device.errorString()));
    buffer.clear();
}

class CsvWriter final : public ExportWriter {
public:
    CsvWriter(QIODevice& device, std::vector<ExportField> fields) : device_(device), fields_(std::move(fields))
    {
        // columns_ keeps the indexes of the written fields, so blob and memo values are skipped by
        // position in every row.
        QStringList names;
        for (size_t i = 0; i < fields_.size(); ++i)
            if (csvWritesField(fields_[i].type)) {
                columns_.push_back(i);
                names << fields_[i].name;
            }
        // The header line starts the buffer and reaches the device with the first flush, at the
        // latest in finish.
        buffer_ = csvLineBytes(names);
    }

    void writeRow(const QVariantList& values) override
    {
        values_.clear();
        for (size_t i : columns_)
            values_ << csvValue(fields_[i].type, qsizetype(i) < values.size() ? values[qsizetype(i)] : QVariant());
        buffer_ += csvLineBytes(values_);
        writeAll(device_, buffer_, false);
    }

    // Forced, so the rest of the buffer is written, even when it holds only the header of an empty
    // export.
    void finish() override { writeAll(device_, buffer_, true); }

private:
    QIODevice& device_;
    std::vector<ExportField> fields_;
    std::vector<size_t> columns_;
    QStringList values_;
    QByteArray buffer_;
};

class XmlWriter final : public ExportWriter {
public:
    XmlWriter(QIODevice& device, std::vector<ExportField> fields, bool withMetadata, const QString& tableName,
              const Formats& formats)
        : writer_(device, formats), fields_(std::move(fields))
    {
        std::vector<XmlField> defs;
        for (const ExportField& f : fields_) {
            defs.push_back({f.name, xmlFieldType(f.type), isStringType(f.type) ? f.size : 0});
            // One attribute per field, named once here; writeRow only replaces the values.
            attributes_.emplace_back(f.name, QString());
        }
        if (withMetadata)
            writer_.writeTableDef(tableName, defs);
        writer_.beginTable(tableName);
    }

    void writeRow(const QVariantList& values) override
    {
        // The field's text value; blobs are never written.
        for (size_t i = 0; i < fields_.size(); ++i) {
            const QVariant v = qsizetype(i) < values.size() ? values[qsizetype(i)] : QVariant();
            // Blob fields that are not memos still get their attribute, with an empty value, so
            // every row carries the same attributes.
            attributes_[i].second = isBlobType(fields_[i].type) && !isMemoType(fields_[i].type)
                                        ? QString()
                                        : data::fieldText(fields_[i].type, v);
        }
        writer_.writeRow(attributes_);
    }

    void finish() override
    {
        writer_.endTable();
        writer_.finish();
    }

private:
    XmlDataWriter writer_;
    std::vector<ExportField> fields_;
    std::vector<std::pair<QString, QString>> attributes_;
};

} // namespace

std::vector<ExportField> exportFieldsOf(const TDataSet& dataSet)
{
    std::vector<ExportField> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField* f = dataSet.Fields(i);
        fields.push_back({f->FieldName(), f->DataType(), f->Size()});
    }
    return fields;
}

ExportFormat exportFormatOf(const QString& fileName)
{
    // suffix() is the part after the last dot: "data.tar.csv" gives Csv, and a name without a dot
    // gives None.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Xml;
    if (suffix.compare(QLatin1String("CSV"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    return ExportFormat::None;
}

std::unique_ptr<ExportWriter> makeCsvWriter(QIODevice& device, std::vector<ExportField> fields)
{
    return std::make_unique<CsvWriter>(device, std::move(fields));
}

std::unique_ptr<ExportWriter> makeXmlWriter(QIODevice& device, std::vector<ExportField> fields, bool withMetadata,
                                            const QString& tableName, const Formats& formats)
{
    return std::make_unique<XmlWriter>(device, std::move(fields), withMetadata, tableName, formats);
}

std::unique_ptr<ExportWriter> makeExportWriter(ExportFormat format, QIODevice& device,
                                               std::vector<ExportField> fields, bool withMetadata,
                                               const QString& tableName)
{
    switch (format) {
    case ExportFormat::Xml:
        return makeXmlWriter(device, std::move(fields), withMetadata, tableName, BasisDefs().formats());
    case ExportFormat::Csv:
        return makeCsvWriter(device, std::move(fields));
    // ExportFormat::None gives no writer, so callers must check for null.
    default:
        return nullptr;
    }
}

qint64 writeDataSetRows(TDataSet& dataSet, ExportWriter& writer)
{
    qint64 rows = 0;
    // Controls stay disabled while the cursor moves and are enabled again on both the normal and
    // the throwing path.
    dataSet.DisableControls();
    try {
        QVariantList values;
        // The walk starts at the first record whatever the current one is, and ends with the data
        // set at Eof.
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            values.clear();
            for (int i = 0; i < dataSet.FieldCount(); ++i)
                values << dataSet.Fields(i)->Value();
            writer.writeRow(values);
            ++rows;
        }
    } catch (...) {
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
    return rows;
}

ExportFile::ExportFile(const QString& fileName) : file_(fileName)
{
    // Failing to open the temporary file throws at once, so an ExportFile always holds an open
    // device.
    if (!file_.open(QIODevice::WriteOnly))
        throw EFileError(
            QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(fileName, file_.errorString()));
}

void ExportFile::commit()
{
    // commit() replaces the target with the written file; if it fails, for example after a device
    // error during writing, this throws with the file's error text.
    if (!file_.commit())
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                             .arg(file_.fileName(), file_.errorString()));
}

} // namespace vamo::exchange
