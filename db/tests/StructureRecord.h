#pragma once
// The record of the shipped structure per program version (db/structure-versions.txt): a client database is offered
// the reorganisation at its logon only when the program's version is newer than the one it recorded, so db/MetaDaten
// may change only together with the version. The same fingerprint as scripts/record-structure.sh makes.
#include <QString>
#include <vector>

namespace vamo::dbtest {

// The fingerprint of a structure folder: the SHA-256 (hex) of the lines "<SHA-256 of the file without CR>  <name>"
// of its files (hidden ones left out), in the byte order of the names.
QString structureFingerprint(const QString& folder);

struct RecordedStructure {
    QString version;
    QString fingerprint;
};

// The lines of the record file, in their order (comments and empty lines left out).
std::vector<RecordedStructure> readStructureRecord(const QString& file);

// The version of the "project(vamo VERSION …)" line of a CMakeLists.txt; empty when there is none.
QString projectVersion(const QString& cmakeLists);

// What is wrong with the record of a source tree (CMakeLists.txt, db/MetaDaten, db/structure-versions.txt) for the
// program version given: empty when the last line holds the folder's fingerprint with a version not newer than the
// program's and the versions rise from line to line; else the fault and what to do.
QString structureRecordProblem(const QString& root, const QString& programVersion);

} // namespace vamo::dbtest
