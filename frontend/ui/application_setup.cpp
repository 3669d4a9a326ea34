/*
 * Copies the product name and file version into the application and gives its windows the drawn
 * icon by default.
 */
#include "application_setup.h"

#include <QApplication>

#include "app_icon.h"
#include "version_info.h"

namespace kelvora {

void describeApplication() {
    QApplication::setApplicationName(version::kProductName);
    QApplication::setApplicationVersion(version::kFileVersion);
    QApplication::setWindowIcon(applicationIcon());
}

}  // namespace kelvora
