#pragma once
// The grid layout files (.GDEF) and the grid language files.
//
// A layout is the grid's TColumnsWrapper in component-stream text form. It lies in one of three scopes, for
// layout name N, operator group G (setting GRUPPE), client folder M (MandPfad) and program folder E (ExePath):
//   0 group:  M/Grids/N_G.GDEF      1 client: M/Grids/N.GDEF      2 global: E/Grids/N.GDEF
// Only the text form is read: a layout in the binary stream form raises EBinaryLayout (there is no reader for
// it); TsGrid::LoadDef then keeps the grid's columns and warns.
// A language file E/Sprachen/F.L.GDEF (F the layout file's name, L the setting Sprache) holds lines
//   key 0xA6 source text 0xA6 translation 0xFF
// whose key is the path of the text inside the grid ("Columns[KTNR].Title.Caption").
#include "framework/core/Errors.h"
#include "framework/grid/GridColumn.h"

#include <optional>
#include <utility>

namespace vamo::grid {

enum TDefScope { scGroup = 0, scClient = 1, scGlobal = 2 };

// A layout file in the binary stream form.
class EBinaryLayout : public EVamo {
public:
    using EVamo::EVamo;
};

// The file of a layout in a scope, with an explicit group for the group scope. Throws EVamo when the name (or
// name and group) cannot serve as a file name.
QString layoutPath(const QString& name, int scope, const QString& group);
// The same with the operator's group (setting GRUPPE).
QString layoutPath(const QString& name, int scope);
// The file name used for a layout in a scope (N_G or N), without folder and extension.
QString layoutBaseName(const QString& name, int scope, const QString& group);

TColumnsWrapper readLayoutBytes(const QByteArray& bytes);
QByteArray writeLayoutBytes(const TColumnsWrapper& layout);
// Nothing when the file is missing or empty; raises on read and format errors.
std::optional<TColumnsWrapper> readLayoutFile(const QString& path);
// Replaces the file (creating its folder).
void writeLayoutFile(const QString& path, const TColumnsWrapper& layout);

// Grid language files.
struct TLanguageLine {
    QString key;
    QString source;
    QString translation;
    bool operator==(const TLanguageLine&) const = default;
};
// The language file of a layout file path (setting Sprache); empty when Sprache is empty.
QString languagePath(const QString& layoutFile);
std::vector<TLanguageLine> readLanguageFile(const QString& path);
void writeLanguageFile(const QString& path, const std::vector<TLanguageLine>& lines);
// Lines of `added` replace those with the same key (regardless of case); the others are appended.
std::vector<TLanguageLine> mergeLanguage(std::vector<TLanguageLine> existing, const std::vector<TLanguageLine>& added);

// The translatable texts of columns: key and current text (Title.Caption, Title.Hint, Footer.Value), the column
// addressed by its FieldName, or by its position when it has none.
std::vector<std::pair<QString, QString>> columnTexts(const std::vector<TColumnEh>& columns);
// Sets the text at a key; false when the key names no text.
bool setColumnText(std::vector<TColumnEh>& columns, const QString& key, const QString& value);

} // namespace vamo::grid
