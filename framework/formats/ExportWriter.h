#pragma once
// Streaming writers of the export files: each row goes to the device as it is handed over, so an export of any
// size needs the memory of one row. The CSV writer writes the header line at once; the XML writer the
// declaration, the table definition (with metadata) and the opening of the table.
#include "framework/core/Formats.h"
#include "framework/data/DataTypes.h"

#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

class TDataSet;

namespace vamo::exchange {

struct ExportField {
    QString name;
    TFieldType type = ftString;
    int size = 0; // character width of text fields
};

// The fields of an open data set as the export files describe them.
std::vector<ExportField> exportFieldsOf(const TDataSet& dataSet);

enum class ExportFormat { None, Xml, Csv };
// By the file's extension, without regard to case: ".XML", ".CSV"; anything else writes nothing.
ExportFormat exportFormatOf(const QString& fileName);

class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    // One record: the values in field order (as the data-access layer holds them).
    virtual void writeRow(const QVariantList& values) = 0;
    // Completes the document; throws EFileError when the device refused bytes.
    virtual void finish() = 0;
};

std::unique_ptr<ExportWriter> makeCsvWriter(QIODevice& device, std::vector<ExportField> fields);
std::unique_ptr<ExportWriter> makeXmlWriter(QIODevice& device, std::vector<ExportField> fields, bool withMetadata,
                                            const QString& tableName, const Formats& formats);
std::unique_ptr<ExportWriter> makeExportWriter(ExportFormat format, QIODevice& device,
                                               std::vector<ExportField> fields, bool withMetadata,
                                               const QString& tableName);

// Writes every record of an open data set (first to last; left at its end) through the writer; gives the count.
qint64 writeDataSetRows(TDataSet& dataSet, ExportWriter& writer);

// The target of an export: a temporary file beside it that replaces the target only when commit() is called, so
// that a failed export leaves an existing file as it was.
class ExportFile {
public:
    explicit ExportFile(const QString& fileName);
    QIODevice& device() { return file_; }
    // Throws EFileError when the file cannot be completed.
    void commit();

private:
    QSaveFile file_;
};

} // namespace vamo::exchange
