#include "simulator/console.h"

#include <cstdio>

#include "geometry/printing.h"
#include "world/world.h"

void PrintWorldReport(const World& world) {
  std::printf("creating 3DWorld\n");
  for (size_t t = 0; t < world.trees.size(); ++t) std::printf("\n");
}

void PrintCameraLines(const double* helipos, const ChaseView& view) {
  std::printf("helipos = ");
  PrintVector3(helipos);
  std::printf("camerahpr[0] = %f\n", view.heading);
  std::printf("camerapos = ");
  PrintVector3(view.position);
}

void PrintStepReport(const StepReport& report) {
  std::printf("time = %d\n", report.time);
  std::printf("helitheta = %f, helipos=", report.movedtheta);
  PrintVector3(report.movedpos);
  if (report.cameramoved) PrintCameraLines(report.movedpos, report.view);
}
