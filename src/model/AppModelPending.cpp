// Operations of the model that the pipelines provide.
// Until they are built these do nothing, so an import that hands over to the
// background pipeline stays on the screen it was on.
#include "model/AppModel.h"

namespace pellamy {

void AppModel::reactToHdSprites() {}

void AppModel::reactToHdVideos() {}

void AppModel::startSpriteEnhanceWhenFree() {}

} // namespace pellamy
