// The request codes: what a handler posts into the request slot and the worker executes. The
// numbers are the slot's values; 0 means nothing is pending.
#pragma once

namespace tarnel {

enum class Request : int {
    None = 0,
    SendTyped = 1,              // the operator's command line
    StoreConfigSet = 2,         // "sct %d"
    SaveFactoryConfig = 3,      // "SaveConfig"
    SelectConfigSet = 4,        // "sci %d", restart and read-back outside factory mode
    LoadConfigSet = 5,          // "lcf %d", read-back
    ReadBack = 6,               // "gci", read-back
    Restart = 7,                // "rst 1", read-back
    SetExposure = 8,            // "set %d"
    SetTriggerMode = 9,         // "stm %d"
    SetTriggerSource = 10,      // "sts %d"
    SetTriggerPolarity = 11,    // "stp %d"
    ReadRegister = 12,          // "ReadVita25k %d"
    WriteRegister = 13,         // "WriteVita25k %d %x"
    SetMuxGain = 14,            // register 204 bits 0-4
    SetAfeGain = 15,            // register 204 bits 5-12
    ReadGainRegisters = 16,     // registers 128, 129, 197, 204, 205
    SetGainLatComp = 17,        // register 204 bit 13
    SetBlackLines = 18,         // register 197 bits 0-7
    SetGateFirstLine = 19,      // register 197 bit 8
    SetRegBlackOffset = 20,     // register 128 bits 0-7
    SetBlackSamples = 21,       // register 128 bits 8-10
    SetAutoBlackcal = 22,       // register 129 bit 0
    SetBlackcalOffset = 23,     // register 129 bits 1-9
    SetBlackcalOffsetDec = 24,  // register 129 bit 10
    SetNormalMode = 25,         // register 192 bits 4-5
    TriggerTestSource = 26,     // "tite %d"
    TriggerTestTiming = 27,     // "titc %d %d"
    SetBlackOffset = 28,        // "sto %d"
    SetAnalogGain = 29,         // "sag %d"
    SetDigitalGain = 30,        // "sdg %.1f"
    SetTestPattern = 31,        // "ste %d"
    WriteModelNumber = 32,
    WriteDeviceSerial = 33,
    WriteSensorSerial = 34,
    ReadTemperature = 35,        // "gct"
    GenerateGray = 36,           // "ggd"
    PreviewDefects = 37,         // "pdp %d"
    SetDarkThreshold = 38,       // "sdt 0 %d"
    SetHotThreshold = 39,        // "sdt 1 %d"
    GetDefectCount = 40,         // "GetDefectPixelCount"
    MakeDefectTable = 41,        // "MakeDMT"
    SetPrnuLevel = 42,           // "sfo %d"
    SetPrnuCorrection = 43,      // "sfc %d"
    SetDefectCorrection = 44,    // "sdc %d"
    SetDebugTrigger = 45,        // "SetTrigPos %d %d"
    WriteDefectivePixel = 46,    // "sud %d %d"
    SaveDefectData = 47,         // "SaveDMT" or "sdf"
    SavePrnuData = 48,           // "SaveFFC" or "sgf"
    BackupDefectMap = 49,        // "mdt", then the map reception
    DownloadDefectMap = 50,      // the map download
    RestoreFactoryData = 51,     // "rsf %d"
    SetPrnuGain = 52,            // "sfg %.3f"
    SetReadoutMode = 53,         // "srm %d"
    SetFullRegion = 54,          // "sha", then "sva"
    SetHorizontalRegion = 55,    // "sha %d %d"
    SetVerticalRegion = 56,      // "sva %d %d"
    SetExposureDelay = 57,       // "sed %d"
    SetStrobeDelay = 58,         // "ssd %d"
    SetStrobeWidth = 59,         // "ssw %d"
    SetStrobeEnable = 60,        // "sse %d"
    SetStrobePolarity = 61,      // "ssp %d"
    MakeFpnTables = 62,          // "mfl %d %d"
    SetFpnCorrection = 63,       // "sfe %d"
    SetVerticalDefectLine = 64,  // "mflvdl %d"
    SaveFpnTables = 65,          // "sfl"
    LvdsDataAlign = 66,          // "wr 20 ffffffff", "wr 20 0"
    LvdsCtrlAlign = 67,          // "wr 21 1", "wr 21 0"
};

constexpr Request kFirstRequest = Request::SendTyped;
constexpr Request kLastRequest = Request::LvdsCtrlAlign;

constexpr int Code(Request r) {
    return static_cast<int>(r);
}

// A slot value the worker executes: 1..67.
constexpr bool IsRequest(int code) {
    return code >= Code(kFirstRequest) && code <= Code(kLastRequest);
}

}  // namespace tarnel
