#pragma once
// The document archive of a client: documents filed by year below the archive folder (<folder>/<year>/), each as
// <number>.<extension>, with an index file per year that holds one line per document. Numbers run per year from 1.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace vamo::archive {

struct Document {
    int lfdNr = 0;
    QString referenz;
    QString betreff;
    QString stichwort;
    QString kzArt;   // "D" a file, "T" a text the program archived
    QString fileExt; // without the dot, lower case; empty for none
    qint64 fileSize = 0;
    QDateTime createDatum;
    QString createBed;
    QDateTime aendDatum;
    QString aendBed;
    bool operator==(const Document&) const = default;
};

class ArchiveStore {
public:
    // The archive folder and the year the documents are filed under. Throws std::runtime_error for a year
    // outside 1900..9999.
    ArchiveStore(QString folder, int year);

    // Copies a file into the archive under the next number and records it; throws std::runtime_error when the
    // file cannot be read or stored.
    Document add(const QString& sourceFile, const QString& referenz, const QString& betreff,
                 const QString& stichwort, const QString& kzArt, const QString& bed, const QDateTime& now);
    std::optional<Document> find(int lfdNr) const;
    // Replaces the index entry of the document's number; false when there is none.
    bool update(const Document& document);
    // The stored file of a document.
    QString filePath(const Document& document) const;

    std::vector<Document> documents() const;

    // A file extension as the archive keeps it: the suffix lower-cased, letters and digits only, at most 8
    // characters; empty otherwise.
    static QString safeExtension(const QString& fileName);

private:
    QString yearFolder() const;
    QString indexPath() const;
    void write(const std::vector<Document>& docs) const;

    QString folder_;
    int year_;
};

// One index line (fields separated by tabs; tab, line break and backslash escaped) and back.
QString indexLine(const Document& d);
std::optional<Document> parseIndexLine(const QString& line);

// True when `path` is the folder `root` or lies below it (both made absolute and cleaned; no "..").
bool isBelow(const QString& path, const QString& root);

} // namespace vamo::archive
