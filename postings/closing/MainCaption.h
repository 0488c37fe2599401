#pragma once
// The main window's caption shows the client and its fiscal year: renewed after a wizard changed them.

namespace vamo::postings::closing {

void renewMainCaption();

} // namespace vamo::postings::closing
