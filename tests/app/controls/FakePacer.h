#pragma once
// A pacer the test ticks by hand, with a log of when pacers start and stop.
#include "app/controls/CvFlickPreview.h"

#include <string>
#include <vector>

struct TFakePacers {
  TFakePacers() {
    SetFramePacerFactory([this](QWidget*, std::function<void()> ATick) {
      return std::unique_ptr<TCvFramePacer>(new TPacer(this, std::move(ATick)));
    });
  }
  ~TFakePacers() { SetFramePacerFactory(nullptr); }
  // Ticks the newest pacer still running.
  void Tick() {
    if (!Running.empty()) Running.back()->Tick();
  }

  struct TPacer : TCvFramePacer {
    TPacer(TFakePacers* AOwner, std::function<void()> ATick) : Owner(AOwner), Tick(std::move(ATick)) {
      Owner->Log.push_back("start " + std::to_string(++Owner->Made));
      Number = Owner->Made;
      Owner->Running.push_back(this);
    }
    ~TPacer() override {
      Owner->Log.push_back("stop " + std::to_string(Number));
      std::erase(Owner->Running, this);
    }
    TFakePacers* Owner;
    std::function<void()> Tick;
    int Number = 0;
  };

  std::vector<std::string> Log;
  std::vector<TPacer*> Running;
  int Made = 0;
};
