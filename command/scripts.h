// Command scripts, macros, DELAY, LOAD CONFIG, HELP and the frequency-file dump.
#pragma once

#include <string>

#include "radio/serial_lane.h"

#include "command/interpreter.h"

namespace vesk {

// Runs a script file of the station folder line by line through the interpreter. Returns 1
// when the file was run, 0 when it could not be opened (a FILE NOT FOUND line is written).
int script_run_file(const std::string& file_name);
// The same, what its lines send going in `lane`.
int script_run_file(SerialLane lane, const std::string& file_name);

// Writes the database tables to a frequency file of the station folder as command lines.
// Returns 1 on success, 0 (with a FILE NOT FOUND line) when the file cannot be written.
int script_dump_database(const std::string& file_name);

void mmi_cmd_macro(MmiLine& line);
void mmi_cmd_delay(MmiLine& line);
void mmi_cmd_load(MmiLine& line);
void mmi_cmd_help(MmiLine& line);
void mmi_cmd_myaddress(MmiLine& line);
void mmi_help_menu();
// HELP TOPIC: the topic as written, and the file that holds it (TOPIC.txt).
void mmi_help_topic(const std::string& topic, const std::string& file_name);

}  // namespace vesk
