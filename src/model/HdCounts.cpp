// How many finished HD results lie in the support directory, counted from the
// folders on every call so that whatever a run or the user did is seen.
#include "model/AppModel.h"

#include "enhance/HdResults.h"

namespace pellamy {

int AppModel::hdImageCount() const { return HdResults::finishedPictureCount(m_supportDir + QStringLiteral("/hd")); }

int AppModel::hdVideoCount() const { return HdResults::finishedVideoCount(m_supportDir + QStringLiteral("/hd-video")); }

} // namespace pellamy
