// What the application carries of the program's version information.
#pragma once

namespace kelvora {

// Sets the application's name, version and icon. Call once a
// QApplication exists.
void describeApplication();

}  // namespace kelvora
