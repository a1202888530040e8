/*
 * Turns the -survey text into a Survey, counts its lines and lays out its waypoints as a lawnmower
 * path, and writes a survey back as text. ParseSurvey bounds the waypoint count with
 * SurveyLineCount before storing anything, and SurveyWaypoints makes exactly that many lines, so
 * the bound checked holds for the path flown.
 */
#include "simulator/survey.h"

#include <cmath>

#include "simulator/simulator_constants.h"

namespace {

// Indexed by the field being read, so an error names the value that failed.
constexpr const char* kSurveyValueNames[] = {"X0", "Y0", "X1", "Y1", "HEIGHT", "SPACING"};
constexpr int kSurveyValueCount = 6;

// The lines SPACING apart from `from` towards `to` that do not pass `to`, less a margin that
// keeps rounding from adding a line a hair short of the far edge beside the edge's own.
double LinesSpacingApart(double from, double to, double spacing) {
  // From 0 to 10 at spacing 2.5, 4 times (1 + 1e-12) floors to 4, giving 5 lines; a quotient a
  // hair below 4 still floors to 4.
  return std::floor(std::fabs(to - from) / spacing * (1 + 1e-12)) + 1;
}

}  // namespace

bool ParseSurvey(Survey* survey, std::string* error, std::string_view text) {
  const std::string given = "-survey: \"" + std::string(text) + "\"";
  double values[kSurveyValueCount];
  int count = 0;
  // The loop runs once more after the last comma, so empty text yields one empty field and a
  // trailing comma an empty last one.
  for (size_t begin = 0; begin <= text.size(); ++count) {
    size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    // Checked before the field is read, so a seventh value is refused even when it is not a
    // number.
    if (count == kSurveyValueCount) {
      *error = given + " has more than 6 values (X0,Y0,X1,Y1,HEIGHT,SPACING)";
      return false;
    }
    const std::string_view field = text.substr(begin, end - begin);
    const auto value = PathCoordinate(field);
    if (!value) {
      *error = given + ": " + kSurveyValueNames[count] + " \"" + std::string(field) +
               "\" is not a number from -1000 to 1000";
      return false;
    }
    values[count] = *value;
    begin = end + 1;
  }
  if (count != kSurveyValueCount) {
    *error = given + " has " + std::to_string(count) + " values, not the 6 of X0,Y0,X1,Y1,HEIGHT,SPACING";
    return false;
  }
  const Survey parsed = {values[0], values[1], values[2], values[3], values[4], values[5]};
  if (parsed.x0 == parsed.x1) {
    *error = given + ": X0 and X1 are the same: the lines along x would have no length";
    return false;
  }
  if (!(parsed.spacing > 0)) {
    *error = given + ": SPACING " + ShortestNumber(parsed.spacing) + " is not more than 0";
    return false;
  }
  // Counted in doubles, so a tiny spacing cannot overflow: 2000 across at 0.01 gives some 400000
  // waypoints, refused.
  const double waypoints = 2 * SurveyLineCount(parsed);
  if (waypoints > kMaxWaypoints) {
    *error = given + " makes " + ShortestNumber(waypoints) + " waypoints, more than " +
             std::to_string(kMaxWaypoints) + ": choose a larger SPACING";
    return false;
  }
  *survey = parsed;
  return true;
}

double SurveyLineCount(const Survey& survey) {
  const double lines = LinesSpacingApart(survey.y0, survey.y1, survey.spacing);
  // What lies past the last line: 0 to 10 at spacing 3 leaves 1 beyond the line at 9, so a fifth
  // line goes on the edge; spacing 2.5 leaves 0 and keeps 5.
  const double last = std::fabs(survey.y1 - survey.y0) - (lines - 1) * survey.spacing;
  return last > 1e-9 * survey.spacing ? lines + 1 : lines;
}

std::vector<Waypoint> SurveyWaypoints(const Survey& survey, double start_x, double start_y) {
  const double corners[4][2] = {{survey.x0, survey.y0}, {survey.x1, survey.y0}, {survey.x0, survey.y1},
                                {survey.x1, survey.y1}};
  int nearest = 0;
  // Strict less-than keeps the earlier corner on a tie.
  for (int k = 1; k < 4; ++k)
    if (std::hypot(corners[k][0] - start_x, corners[k][1] - start_y) <
        std::hypot(corners[nearest][0] - start_x, corners[nearest][1] - start_y))
      nearest = k;
  const double near_x = corners[nearest][0], near_y = corners[nearest][1];
  const double far_x = near_x == survey.x0 ? survey.x1 : survey.x0;
  const double far_y = near_y == survey.y0 ? survey.y1 : survey.y0;
  const double direction = far_y >= near_y ? 1 : -1;
  const long lines = static_cast<long>(SurveyLineCount(survey));
  std::vector<Waypoint> waypoints;
  waypoints.reserve(2 * lines);
  for (long line = 0; line < lines; ++line) {
    // The far edge itself for the last line, so that rounding never leaves a sliver unflown.
    const double y = line == lines - 1 && lines > 1 ? far_y : near_y + direction * survey.spacing * line;
    // Even lines run from near x to far x, odd ones back, so each line starts where the previous
    // one ended.
    const bool outward = line % 2 == 0;
    waypoints.push_back({outward ? near_x : far_x, y, survey.height});
    waypoints.push_back({outward ? far_x : near_x, y, survey.height});
  }
  return waypoints;
}

// Each value goes through ShortestNumber, so the text reads back to the same survey.
std::string SurveyText(const Survey& survey) {
  return ShortestNumber(survey.x0) + "," + ShortestNumber(survey.y0) + "," + ShortestNumber(survey.x1) + "," +
         ShortestNumber(survey.y1) + "," + ShortestNumber(survey.height) + "," + ShortestNumber(survey.spacing);
}
