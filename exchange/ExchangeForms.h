#pragma once

namespace vamo::exchange {

// Registers the forms of the data exchange (the import run TKDatenImport).
void registerExchangeForms();

} // namespace vamo::exchange
