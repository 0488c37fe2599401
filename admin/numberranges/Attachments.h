#pragma once
// The attachment list of an e-mail template: chosen files are added one per line, as bare names when they lie
// in the client's document folder (compared without regard to case), else with their full paths. Pure.
#include <QString>
#include <QStringList>

namespace vamo::numberranges {

QString addAttachments(const QString& list, const QStringList& files, const QString& documentFolder);

} // namespace vamo::numberranges
