// Dialog and control identifiers. The engine addresses every control as (dialog id, control id),
// so these numbers are the contract between the engine and the window. Ids repeat across dialogs.
#pragma once

namespace dlg {
constexpr int About = 100;
constexpr int Main = 102;       // CtarnelDlg
constexpr int MainPage = 129;   // CDlg_1st
constexpr int Trigger = 130;    // CDlg_2nd
constexpr int Gain = 131;       // CDlg_3rd
constexpr int Gamma = 132;      // CDlg_4th, constructed but never created
constexpr int Isp = 133;        // CDlg_5th
constexpr int SelectCom = 134;  // CDlg_Select_Com
constexpr int SensorReg = 136;  // CDlg_6th
constexpr int Fpn = 137;        // CDlg_7th
constexpr int Blank = 138;      // CDlg_8th
}  // namespace dlg

// String resources.
namespace ids {
constexpr int IconApp = 128;
constexpr int StrAbout = 101;  // "&About tarnel..."
constexpr int SysCmdAbout = 16;
}  // namespace ids

namespace idc {
constexpr int Ok = 1;
constexpr int Cancel = 2;

namespace about {
constexpr int Icon = 1001;
constexpr int Version = 1002;
}  // namespace about

namespace main {
constexpr int LogConsole = 1000;
constexpr int CommandLine = 1001;
constexpr int Clear = 1002;
constexpr int PortSelector = 1003;
constexpr int Scan = 1004;
constexpr int Tabs = 1005;
constexpr int Temperature = 1006;
constexpr int ConfigSelector = 1008;
constexpr int Load = 1009;
constexpr int Reflash = 1010;
constexpr int Save = 1011;
constexpr int Reset = 1012;
constexpr int PadUp = 1013;
constexpr int PadDown = 1014;
constexpr int PadLeft = 1015;
constexpr int PadRight = 1016;
constexpr int AccessCode = 1066;
}  // namespace main

namespace selectcom {
constexpr int List = 1006;
}  // namespace selectcom

// CDlg_1st, "Main" tab.
namespace mainpage {
constexpr int FpgaVersion = 1010;
constexpr int McuVersion = 1011;
constexpr int Normal = 1051;
constexpr int Roi = 1052;
constexpr int Subsampling = 1053;
constexpr int Binning = 1054;
constexpr int RoiEndYLabel = 1055;
constexpr int RoiEndXLabel = 1056;
constexpr int Pattern1 = 1058;
constexpr int Pattern2 = 1059;
constexpr int Pattern3 = 1060;
constexpr int Dpc = 1061;
constexpr int Prnu = 1062;
constexpr int RoiStartX = 1095;
constexpr int RoiWidth = 1096;
constexpr int RoiStartXSpin = 1097;
constexpr int RoiWidthSpin = 1098;
constexpr int RoiStartY = 1099;
constexpr int RoiStartYSpin = 1100;
constexpr int RoiHeight = 1101;
constexpr int RoiHeightSpin = 1102;
constexpr int FullArea = 1103;
constexpr int SpareLabel = 1057;  // kept from the product's resources; nothing shows or reads it
}  // namespace mainpage

// CDlg_2nd, "Trigger" tab.
namespace trigger {
constexpr int FreeRun = 1012;
constexpr int TrigMaster = 1013;
constexpr int TrigSlave = 1014;
constexpr int CameraLink = 1015;
constexpr int External = 1016;
constexpr int ActiveLow = 1017;
constexpr int ActiveHigh = 1018;
constexpr int ExposureSlider = 1019;
constexpr int ExposureUnit = 1026;
constexpr int ExposureEdit = 1027;
constexpr int ExposureSpin = 1028;
constexpr int TestHighTime = 1029;
constexpr int TestPeriod = 1030;
constexpr int FrameRate = 1031;
constexpr int ExposureDelay = 1033;
constexpr int StrobeDelay = 1035;
constexpr int StrobeWidth = 1037;
constexpr int ExposureDelayText = 1038;
constexpr int StrobeDelayText = 1039;
constexpr int StrobeWidthText = 1040;
constexpr int StrobeActiveLow = 1041;
constexpr int StrobeActiveHigh = 1042;
constexpr int NormalMode = 1046;
constexpr int TestCc1 = 1047;
constexpr int TestStrobeIn = 1048;
constexpr int StrobeEnable = 1049;
constexpr int TestGroup = 1063;
constexpr int TestHighTimeLabel = 1064;
constexpr int TestPeriodLabel = 1065;
constexpr int FrameRateLabel = 1067;
constexpr int TestHighTimeText = 1068;
constexpr int TestFrequencyText = 1069;
// Frames and fixed texts: no code writes them, the page's layout and font rules name them.
constexpr int Scale1us = 1020;
constexpr int Scale100us = 1021;
constexpr int Scale1ms = 1022;
constexpr int Scale100ms = 1023;
constexpr int Scale1s = 1024;
constexpr int Scale10s = 1025;
constexpr int ExposureDelayLabel = 1032;
constexpr int StrobeDelayLabel = 1034;
constexpr int StrobeWidthLabel = 1036;
constexpr int ModeGroup = 1059;
constexpr int SourceGroup = 1060;
constexpr int PolarityGroup = 1061;
constexpr int ExposureGroup = 1062;
constexpr int DelayGroup = 1066;
constexpr int StrobeGroup = 1070;
}  // namespace trigger

// CDlg_3rd, "Gain" tab.
namespace gain {
constexpr int BlackOffset = 1049;
constexpr int AnalogGain = 1050;
constexpr int DigitalGain = 1051;
}  // namespace gain

// CDlg_4th and CDlg_8th, placeholders.
namespace gamma {
constexpr int Label = 1000;
}
namespace blank {
constexpr int Label = 1000;
}

// CDlg_5th, "ISP" tab.
namespace isp {
constexpr int PreviewDark = 1067;
constexpr int PreviewHot = 1068;
constexpr int GenerateGray = 1069;
constexpr int DarkLevel = 1070;
constexpr int HotLevel = 1071;
constexpr int DarkCount = 1072;
constexpr int HotCount = 1073;
constexpr int GetDefectCount = 1074;
constexpr int TotalCount = 1075;
constexpr int MakeDefectMap = 1076;
constexpr int PrnuLevel = 1077;
constexpr int PrnuCorrection = 1078;
constexpr int DpcCorrection = 1079;
constexpr int PrnuGain = 1080;
constexpr int PreviewTables = 1081;
constexpr int PrnuGainSpin = 1082;
constexpr int PixelX = 1084;
constexpr int LineY = 1085;
constexpr int WriteDefect = 1086;
constexpr int SaveDefectFlash = 1087;
constexpr int BackupToCsv = 1088;
constexpr int LoadCsv = 1089;
constexpr int Download = 1090;
constexpr int SavePrnuFlash = 1091;
constexpr int SetList = 1092;
constexpr int Restore = 1093;
// Frames and fixed texts: no code writes them, the page's layout and font rules name them.
constexpr int PrnuGroup = 1200;
constexpr int PrnuLevelLabel = 1201;
constexpr int PrnuGainLabel = 1202;
constexpr int DefectGroup = 1203;
constexpr int PointGroup = 1204;
constexpr int PixelXLabel = 1205;
constexpr int CommaLabel = 1206;
constexpr int LineYLabel = 1207;
constexpr int MapGroup = 1208;
constexpr int LevelGroup = 1209;
constexpr int DarkLevelLabel = 1210;
constexpr int HotLevelLabel = 1211;
}  // namespace isp

// CDlg_6th, "Vita25k Reg." tab.
namespace sensor {
constexpr int AddressHex = 1029;
constexpr int Address = 1030;
constexpr int DataDec = 1031;
constexpr int DataHex = 1032;
constexpr int MuxGain = 1033;
constexpr int AfeGain = 1034;
constexpr int GainLatComp = 1035;
constexpr int DigitalGain = 1036;
constexpr int DigitalGainFloat = 1037;
constexpr int DigitalGainHex = 1038;
constexpr int BlackLines = 1039;
constexpr int GateFirstLine = 1040;
constexpr int AutoBlackcal = 1041;
constexpr int BlackcalOffset = 1042;
constexpr int BlackcalOffsetDec = 1043;
constexpr int BlackSamples = 1044;
constexpr int UpdateRegisters = 1045;
constexpr int BlackOffset = 1046;
constexpr int CrcSeed = 1047;
constexpr int EightBitMode = 1048;
constexpr int ModelNumber = 1049;
constexpr int DeviceSerial = 1050;
constexpr int SensorSerial = 1051;
// Fixed texts: no code writes them, the page's font rules name them.
constexpr int AddressLabel = 1200;
constexpr int DataLabel = 1201;
constexpr int BlackLinesLabel = 1202;
constexpr int BlackOffsetLabel = 1203;
constexpr int BlackSamplesLabel = 1204;
constexpr int BlackcalOffsetLabel = 1205;
constexpr int ModelNumberLabel = 1206;
constexpr int DeviceSerialLabel = 1207;
constexpr int SensorSerialLabel = 1208;
}  // namespace sensor

// CDlg_7th, "FPNC" tab.
namespace fpn {
constexpr int CountC1 = 1002;
constexpr int RateC1 = 1003;
constexpr int CountC9 = 1004;
constexpr int RateC9 = 1005;
constexpr int CountD1 = 1006;
constexpr int RateD1 = 1007;
constexpr int CountD3 = 1008;
constexpr int RatioD3 = 1009;
constexpr int CheckFrameRate = 1047;
constexpr int LvdsClock = 1048;
constexpr int TrigPixel = 1049;
constexpr int TrigLine = 1050;
constexpr int FpnEnable = 1051;
constexpr int LowExposure = 1052;
constexpr int HighExposure = 1053;
constexpr int VerticalDefectLine = 1054;
constexpr int TrigPixelSpin = 1093;
constexpr int TrigLineSpin = 1094;
constexpr int MakeLuts = 1104;
constexpr int SaveLuts = 1105;
constexpr int LvdsDataAlign = 1106;
constexpr int LvdsCtrlAlign = 1107;
// Frames and fixed texts: no code writes them, the page's layout and font rules name them.
constexpr int FpnGroup = 1200;
constexpr int LowExposureLabel = 1201;
constexpr int LowExposureUnit = 1202;
constexpr int HighExposureLabel = 1203;
constexpr int HighExposureUnit = 1204;
constexpr int VerticalDefectLineLabel = 1205;  // hidden, like its edit
constexpr int FrameRateGroup = 1206;
constexpr int LvdsClockLabel = 1207;
constexpr int BeforeFmtLabel = 1208;
constexpr int AfterFmtLabel = 1209;
constexpr int CameraLinkLabel = 1210;
constexpr int DebugTriggerGroup = 1211;
constexpr int TrigPixelLabel = 1212;
constexpr int TrigLineLabel = 1213;
}  // namespace fpn
}  // namespace idc
