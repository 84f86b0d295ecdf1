#pragma once
// A message box that no test answers would wait for a click forever: the
// shared test main has every such box fail the running test with its text
// and close at once. A test that expects boxes says so for a scope
// (TBoxCloser does) and answers them itself.
#include <gtest/gtest.h>

#include "shell/velShellDialogs.h"
#include "shell/velShellMessageBoxWatch.h"

namespace components {

inline int GBoxesExpected = 0;

class TBoxesExpected {
public:
  TBoxesExpected() { ++GBoxesExpected; }
  ~TBoxesExpected() { --GBoxesExpected; }
  TBoxesExpected(const TBoxesExpected&) = delete;
  TBoxesExpected& operator=(const TBoxesExpected&) = delete;
};

inline std::string BoxText(const TvelShellMessageBoxForm& ABox) {
  QStringList parts;
  if (!ABox.MainInstruction().isEmpty()) parts << ABox.MainInstruction();
  for (int i = 0; i < ABox.ContentBlockCount(); ++i)
    if (!ABox.ContentBlock(i).isEmpty()) parts << ABox.ContentBlock(i);
  return (ABox.windowTitle() + QStringLiteral(": ") + parts.join(QStringLiteral(" / "))).toStdString();
}

inline void WatchMessageBoxes() {
  SetShellMessageBoxWatch([](TvelShellMessageBoxForm& ABox) {
    if (GBoxesExpected > 0) return 0;
    ADD_FAILURE() << "Unexpected message box: " << BoxText(ABox);
    return 2;
  });
}

}  // namespace components
