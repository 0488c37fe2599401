#pragma once
// The document extracts "TKostenBelegAuszug" and "TKMengenBelegAuszug", entered into the program's form classes
// (once; later calls do nothing).

namespace vamo::postings {

void registerExtractForms();

} // namespace vamo::postings
