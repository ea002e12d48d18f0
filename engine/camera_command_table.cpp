/*
 * Holds the camera's text commands as one constant table and gives other code read-only access to
 * it. Each row joins a command's form, with capital words standing for its arguments, to a
 * sentence on its effect, a sample call and a sample reply. CameraCommandTable hands out the rows
 * in table order, and CommandWord cuts a row's syntax down to the bare word that names the
 * command. Nothing here sends a command or checks an argument; the ranges in the sentences are
 * text for a reader. The table is fixed at compile time, so there is no set-up step and no
 * changing state.
 */
#include "engine/camera_command_table.h"

namespace tarnel {

namespace {

// In the manual page's order: identity and status, configuration sets, image, trigger and strobe,
// defective pixels and PRNU, defect map transfer, factory mode.
// clang-format off
constexpr CameraCommandRow kRows[] = {
    {"gmn", "Reads the camera's model.", "gmn", "VZ-701R-HB"},
    {"gfv", "Reads the FPGA version.", "gfv", "V1.07"},
    {"gmv", "Reads the MCU version.", "gmv", "V2.31"},
    {"gbd", "Reads the firmware's build date.", "gbd", "Build May 25 2016"},
    {"gct", "Reads the temperature.", "gct", "Temperature 43.5C"},
    {"GetParameter", "Reads every parameter, one line of key and value each, ended by the line debug_mode 0.", "GetParameter", "ModelNumber VZ-701R-HB\n...\ndebug_mode 0"},
    {"rst 1", "Restarts the camera into the active configuration set.", "rst 1", "Restarting\nFPGA Configured\nSensor Initialized\nInitialization OK"},

    {"gci", "Reads the active configuration set: 0 Factory, 1 User 1, 2 User 2.", "gci", "0"},
    {"sci SET", "Makes SET (0 ~ 2) the active set, which the next restart loads.", "sci 1", "ConfigSet 1"},
    {"lcf SET", "Loads the settings stored in SET.", "lcf 2", "LoadConfig 2"},
    {"sct SET", "Stores the current settings into SET.", "sct 1", "StoreConfig 1"},
    {"SaveConfig", "Stores the current settings into the Factory set (factory mode, the Factory set active).", "SaveConfig", "OK"},
    {"rsf USER", "Copies the Factory set into User 1 or User 2 (USER 1 or 2).", "rsf 2", "Restore Factory Data to User 2 Done"},

    {"srm MODE", "Sets the readout mode: 0 full frame, 1 region of interest.", "srm 1", "readout_mode 1"},
    {"sha FIRST LAST", "Sets the region's first and last column, 0 ~ 5119.", "sha 0 2559", "roi_end_x 2559"},
    {"sva FIRST LAST", "Sets the region's first and last line, 0 ~ 5119.", "sva 100 2099", "roi_end_y 2099"},
    {"ste PATTERN", "Shows test pattern 1, 2 or 7; 0 none.", "ste 1", "TestPattern 1"},
    {"set USEC", "Sets the exposure time, microseconds, 10 ~ 10000000.", "set 20000", "ExposureTime_usec 20000"},
    {"sto LEVEL", "Sets the black offset, 0 ~ 255.", "sto 32", "Vita25kBlackOffset 32"},
    {"sag INDEX", "Sets the analog gain, 0 ~ 3 (the Gain page's choices).", "sag 1", "Vita25kAnalogGain 1"},
    {"sdg GAIN", "Sets the digital gain, 0.1 ~ 32.0.", "sdg 2.5", "Vita25kDigitalGain 2.5"},

    {"stm MODE", "Sets the trigger mode: 0 free-run, 1 trigger/master, 2 trigger/slave.", "stm 1", "TriggerMode 1"},
    {"sts SOURCE", "Sets the trigger source: 0 Camera Link, 1 external.", "sts 1", "TriggerSource 1"},
    {"stp POLARITY", "Sets the trigger polarity: 0 active-low, 1 active-high.", "stp 0", "TriggerSourcePolarity 0"},
    {"sed USEC", "Sets the exposure delay after the trigger, microseconds, 0 ~ 9999999.", "sed 100", "Exposure_Delay 100"},
    {"sse ON", "Switches the strobe output on (1) or off (0).", "sse 1", "StrobOut_Enable 1"},
    {"ssd USEC", "Sets the strobe delay, microseconds.", "ssd 50", "StrobOut_Delay 50"},
    {"ssw USEC", "Sets the strobe width, microseconds.", "ssw 2000", "StrobOut_Width 2000"},
    {"ssp POLARITY", "Sets the strobe polarity: 0 active-low, 1 active-high.", "ssp 0", "StrobOut_Polarity 0"},

    {"sdc ON", "Switches defective pixel correction on (1) or off (0).", "sdc 0", "dpc_enable 0"},
    {"sdt WHICH LEVEL", "Sets the level of dark (WHICH 0) or hot (1) pixels, 0 ~ 255.", "sdt 1 180", "defect_thr_hot 180"},
    {"GetDefectPixelCount", "Reads the numbers of dark and hot pixels found.", "GetDefectPixelCount", "12 7"},
    {"MakeDMT", "Finds the defective pixels anew; the new map replaces the one in flash.", "MakeDMT", "Defect Map Table Made"},
    {"pdp BITS", "Marks defects in the image: bit 0 dark, bit 1 hot, bit 2 the correction tables.", "pdp 3", "PreviewDefect 3"},
    {"sud X Y", "Adds the pixel at column X, line Y to the defect map.", "sud 12 34", "Defect Pixel Added"},
    {"sdf", "Stores the defect data into flash.", "sdf", "Defect Data Saved"},
    {"SaveDMT", "Stores the defect map table into the Factory set's flash (factory mode).", "SaveDMT", "Defect Map Table Saved"},
    {"sfc ON", "Switches PRNU (flat-field) correction on (1) or off (0).", "sfc 1", "ffc_enable 1"},
    {"sfo LEVEL", "Sets the PRNU reference level, 0 ~ 255.", "sfo 120", "ffc_offset 120"},
    {"sfg GAIN", "Sets the PRNU formula gain, 1.000 ~ 1.999.", "sfg 1.5", "ffc_gain 1.500"},
    {"ggd", "Generates the gray data that PRNU correction uses.", "ggd", "Gain Data Generated"},
    {"sgf", "Stores the PRNU data into flash.", "sgf", "PRNU Data Saved"},
    {"SaveFFC", "Stores the PRNU data into the Factory set's flash (factory mode).", "SaveFFC", "FFC Data Saved"},

    {"mdt", "Makes the defect map in flash ready for a backup (about 70 s).", "mdt", "OK"},
    {"tdt", "Sends the defect map as S-records, the next after each OK, then Transfer Done.", "tdt", "S02A0000565A2D373030..."},
    {"rdt", "Starts a download: each S-record line sent is answered OK or Checksum Error.", "rdt", "Download Mode"},
    {"adt", "Ends the download; a complete map replaces the one in flash.", "adt", "Apply Done"},

    {"ReadVita25k ADDRESS", "Reads a sensor register, ADDRESS 0 ~ 511; the value in hexadecimal.", "ReadVita25k 128", "8420"},
    {"WriteVita25k ADDRESS HEX", "Writes a sensor register; the value read back.", "WriteVita25k 205 100", "100"},
    {"WriteModelNumber TEXT", "Writes the model name.", "WriteModelNumber VZ-701R-HB", "ModelNumber VZ-701R-HB"},
    {"WriteDeviceSerialNumber TEXT", "Writes the device serial number.", "WriteDeviceSerialNumber VZ16050124", "DeviceSerialNo VZ16050124"},
    {"WriteSensorSerialNumber TEXT", "Writes the sensor serial number.", "WriteSensorSerialNumber V25K-A1-00872", "SensorSerialNo V25K-A1-00872"},
    {"sfe ON", "Switches FPN correction on (1) or off (0).", "sfe 1", "fpnc_enable 1"},
    {"mfl LOW HIGH", "Makes the FPN tables from a lower and a higher exposure time, microseconds.", "mfl 1000 20000", "FPN Table Made"},
    {"sfl", "Stores the FPN tables into flash.", "sfl", "FPN Table Saved"},
    {"mflvdl LINE", "Sets the vertical defect line.", "mflvdl -1", "LvdsDelay -1"},
    {"rr COUNTER", "Reads frame counter c1, c9, d1 or d3: clock ticks per frame, hexadecimal.", "rr c1", "c7380"},
    {"wr REGISTER HEX", "Writes an FPGA register (the FPN page's LVDS alignment).", "wr 20 ffffffff", "OK"},
    {"SetTrigPos PIXEL LINE", "Sets the debug trigger position.", "SetTrigPos 100 200", "TrigPos 100,200"},
    {"tite SOURCE", "Tests the trigger input: 1 CC1, 2 Strobe-In, 0 off.", "tite 1", "TriggerInputTest 1"},
    {"titc PERIOD HIGH", "Sets the test trigger's period and high time, microseconds.", "titc 20000 500", "TriggerTestClock 20000,500"},
};
// clang-format on

}  // namespace

// This is the way to the rows from outside, as the array itself has internal linkage. The span
// copies nothing and stays valid for the whole run, because the array has static storage. Callers
// may keep it, or pointers to its rows, but cannot change a row through it. Being
// constant-initialised, the table can also be read while other static objects are still being
// constructed.
std::span<const CameraCommandRow> CameraCommandTable() {
    // The span takes its length from the array's type, so a row added to or removed from the table
    // needs no count changed here. The order of the rows is what callers see, so a new row belongs
    // in its group and not simply at the end.
    return kRows;
}

// The first words in the table are all different, so the result can serve as a key for a row.
// Compare it whole and with its case: "mfl" is also the beginning of "mflvdl", and "set" differs
// from the start of "SetTrigPos" only in the capital. A new row must bring a word of its own to
// keep this true.
std::string_view CommandWord(const CameraCommandRow& row) {
    // Working on a view avoids a copy, so the returned word points into the row's own text and
    // lives as long as that text does. For rows of this table that is the whole run.
    const std::string_view syntax = row.syntax;
    // With "sdt WHICH LEVEL" the first space is at position 3, which leaves "sdt"; a fixed
    // argument goes the same way, so "rst 1" gives "rst". With "gmn" there is no space, find
    // returns npos, and substr limits that to the length of the text, so the whole word comes back
    // without a special case. The cut is made at a space character alone, so the syntax must begin
    // with the word and separate it from its arguments by a space, not a tab.
    return syntax.substr(0, syntax.find(' '));
}

}  // namespace tarnel
