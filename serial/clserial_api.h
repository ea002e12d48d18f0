// The Camera Link serial API (the standard's appendix "API Functions", versions 1.0 and 1.1), in
// our own declarations: the codes, the baud-rate bits and the functions as we call them.
#pragma once

#include <cstdint>

namespace tarnel::clserial {

// Return codes.
constexpr std::int32_t CL_ERR_NO_ERR = 0;
constexpr std::int32_t CL_ERR_BUFFER_TOO_SMALL = -10001;
constexpr std::int32_t CL_ERR_MANU_DOES_NOT_EXIST = -10002;
constexpr std::int32_t CL_ERR_PORT_IN_USE = -10003;
constexpr std::int32_t CL_ERR_TIMEOUT = -10004;
constexpr std::int32_t CL_ERR_INVALID_INDEX = -10005;
constexpr std::int32_t CL_ERR_INVALID_REFERENCE = -10006;
constexpr std::int32_t CL_ERR_ERROR_NOT_FOUND = -10007;
constexpr std::int32_t CL_ERR_BAUD_RATE_NOT_SUPPORTED = -10008;
constexpr std::int32_t CL_ERR_OUT_OF_MEMORY = -10009;
constexpr std::int32_t CL_ERR_REGISTRY_KEY_NOT_FOUND = -10010;
constexpr std::int32_t CL_ERR_INVALID_PTR = -10011;
constexpr std::int32_t CL_ERR_IN_USE = -10012;
constexpr std::int32_t CL_ERR_UNABLE_TO_LOAD_DLL = -10098;
constexpr std::int32_t CL_ERR_FUNCTION_NOT_FOUND = -10099;

// clGetManufacturerInfo's version.
constexpr std::uint32_t CL_DLL_VERSION_NO_VERSION = 1;
constexpr std::uint32_t CL_DLL_VERSION_1_0 = 2;
constexpr std::uint32_t CL_DLL_VERSION_1_1 = 3;

// Baud rates are bits, both in clGetSupportedBaudRates and as clSetBaudRate's argument: 19200 is
// set as 2, never as 19200.
struct BaudRate {
    std::uint32_t bit;
    int baud;
};
constexpr std::uint32_t CL_BAUDRATE_9600 = 1;
constexpr std::uint32_t CL_BAUDRATE_19200 = 2;
constexpr std::uint32_t CL_BAUDRATE_38400 = 4;
constexpr std::uint32_t CL_BAUDRATE_57600 = 8;
constexpr std::uint32_t CL_BAUDRATE_115200 = 16;
constexpr std::uint32_t CL_BAUDRATE_230400 = 32;
constexpr std::uint32_t CL_BAUDRATE_460800 = 64;
constexpr std::uint32_t CL_BAUDRATE_921600 = 128;
constexpr BaudRate kBaudRates[] = {
    {CL_BAUDRATE_9600, 9600},     {CL_BAUDRATE_19200, 19200},   {CL_BAUDRATE_38400, 38400},
    {CL_BAUDRATE_57600, 57600},   {CL_BAUDRATE_115200, 115200}, {CL_BAUDRATE_230400, 230400},
    {CL_BAUDRATE_460800, 460800}, {CL_BAUDRATE_921600, 921600},
};

// The functions as we call them. The standard declares counts as UINT32* and time-outs, indices
// and rates as UINT32; some vendors' Linux headers say unsigned long (64 bits on LP64). We pass
// every count through zero-initialised 64-bit storage and every by-value number as a 64-bit
// value: a 32-bit callee then reads and writes the low half (little-endian, x86-64 and AArch64
// calling conventions), a 64-bit one the whole, and both readings agree.
using Count = std::uint64_t;
using SerRef = void*;
// That holds only where a by-value number takes one register or one 8-byte stack slot either way.
// On a 32-bit target a 64-bit value takes two 4-byte slots and every argument after it would be
// read one slot off (and 32-bit Windows libraries use stdcall besides).
static_assert(sizeof(void*) == 8,
              "Camera Link serial libraries are called as on 64-bit targets only: a 32-bit build "
              "would pass 64-bit numbers where the library reads 32-bit ones");

using InitFn = std::int32_t (*)(Count serialIndex, SerRef* serialRef);
using ReadFn = std::int32_t (*)(SerRef serialRef, char* buffer, Count* numBytes, Count timeoutMs);
using WriteFn = std::int32_t (*)(SerRef serialRef, const char* buffer, Count* numBytes,
                                 Count timeoutMs);
using CloseFn = void (*)(SerRef serialRef);
// 1.1
using GetNumSerialPortsFn = std::int32_t (*)(Count* numSerialPorts);
using GetSerialPortIdentifierFn = std::int32_t (*)(Count serialIndex, char* portId,
                                                   Count* bufferSize);
using GetManufacturerInfoFn = std::int32_t (*)(char* manufacturerName, Count* bufferSize,
                                               Count* version);
// The code is passed sign-extended to 64 bits for the same reason.
using GetErrorTextFn = std::int32_t (*)(std::int64_t errorCode, char* errorText, Count* textSize);
using SetBaudRateFn = std::int32_t (*)(SerRef serialRef, Count baudRate);
using GetSupportedBaudRatesFn = std::int32_t (*)(SerRef serialRef, Count* baudRates);
using FlushPortFn = std::int32_t (*)(SerRef serialRef);
using GetNumBytesAvailFn = std::int32_t (*)(SerRef serialRef, Count* numBytes);

// Our own text for a standard code; null for a code outside them.
const char* StandardErrorText(std::int32_t code);

}  // namespace tarnel::clserial
