// A flight path: the waypoints that the autopilot flies in order, and its text form, one
// waypoint a line "x y z" (blank lines and lines whose first non-blank character is "#" are
// ignored). -path reads it from a file; -survey writes the path it makes as "path.txt".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where -survey writes the path it makes, beside the world files.
constexpr const char* kSurveyPathFile = "path.txt";

struct Waypoint {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Reads the waypoints of `text`. Refuses, with a message "NAME:LINE: ..." naming the line and
// the field, a line without exactly three numbers, a coordinate that is not a finite number
// within +-kPathCoordinateLimit, more than kMaxWaypoints waypoints, and a text without any.
bool ParseFlightPath(std::vector<Waypoint>* waypoints, std::string* error, std::string_view text,
                     const std::string& name);
// Reads the file `path` as ParseFlightPath does; a file that is missing, not a regular file, too
// large (more than 64 MB) or unreadable is refused by name.
bool ReadFlightPathFile(std::vector<Waypoint>* waypoints, std::string* error, const std::string& path);
// The text form: the `heading` line as a comment (when not empty), then a line per waypoint in
// the shortest form that reads back to the same doubles.
std::string FlightPathText(const std::vector<Waypoint>& waypoints, const std::string& heading);
// "(x, y, z)" with %g, for messages.
std::string WaypointText(const Waypoint& waypoint);
// The shortest text that reads back as the same double (locale-independent).
std::string ShortestNumber(double value);
// A finite number within +-kPathCoordinateLimit in decimal or exponent form ("-3.5", "1e2",
// "+7"), or nothing.
std::optional<double> PathCoordinate(std::string_view text);
// Writes FlightPathText to `name` in the working directory, whole or not at all (through a
// temporary file renamed over it). On failure prints a message naming the file and the reason on
// standard error and returns false.
bool WriteFlightPathFile(const char* name, const std::vector<Waypoint>& waypoints, const std::string& heading);
