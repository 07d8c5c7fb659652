#pragma once

#include <string>

// Help texts of the motors' curves, keyed by motor exchange type name and curve name: a plain
// description for the property panels and an HTML entry for the key value dialog. Motor
// constructors fill them, on whichever thread creates the motor.

// Stores both entries; the HTML one wraps the description and the valid values unescaped.
void addMotorPropertyHelp(const std::string& motorType, const std::string& curveName,
                          const std::string& description, const std::string& validValues);
void setMotorPropertyHelpHtml(const std::string& motorType, const std::string& curveName,
                              const std::string& html);
void setMotorPropertyHelpText(const std::string& motorType, const std::string& curveName,
                              const std::string& description);
// An empty string when there is no entry.
std::string getMotorPropertyHelpHtml(const std::string& motorType, const std::string& curveName);
std::string getMotorPropertyHelpText(const std::string& motorType, const std::string& curveName);
