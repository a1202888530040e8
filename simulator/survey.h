// The survey pattern: a lawnmower path over a rectangle at one height. Lines run along x,
// SPACING apart in y, starting at the rectangle's corner nearest the start and joined at
// alternate ends; a last line runs along the far edge when the lines SPACING apart stop short
// of it, so the whole rectangle lies between two lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simulator/flight_path.h"

struct Survey {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // opposite corners of the rectangle
  double height = 0;                       // of every waypoint
  double spacing = 0;                      // between neighbouring lines, in y
};

// Reads "X0,Y0,X1,Y1,HEIGHT,SPACING". Refuses, with a message naming the value, a value that is
// not a number, a corner or height outside +-kPathCoordinateLimit, X0 equal to X1, a spacing
// that is not positive, and a survey of more than kMaxWaypoints waypoints.
bool ParseSurvey(Survey* survey, std::string* error, std::string_view text);
// The survey's waypoints, two a line (where it begins and where it ends), for a helicopter
// starting at (start_x, start_y). The corner nearest the start comes first (the first of
// (x0, y0), (x1, y0), (x0, y1), (x1, y1) on a tie).
std::vector<Waypoint> SurveyWaypoints(const Survey& survey, double start_x, double start_y);
// The number of lines that SurveyWaypoints makes, counted without making them.
double SurveyLineCount(const Survey& survey);
// "X0,Y0,X1,Y1,HEIGHT,SPACING", each in the shortest form that reads back to the same double.
std::string SurveyText(const Survey& survey);
