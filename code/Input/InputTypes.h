#pragma once

#include <cstdint>

namespace korvane::input
{

//! Category of a device; every device reports exactly one.
enum InputCategory : int32_t
{
	CategoryKeyboard = 1,
	CategoryMouse = 2,
	CategoryJoystick = 4,
	CategoryOther = 16
};

//! Abstract controls a device translates into control numbers of its own.
enum class DefaultControlType : int32_t
{
	None = 0,
	Up, Down, Left, Right, Select, Cancel,
	LeftStickX, LeftStickY, LeftStickPush,
	RightStickX, RightStickY, RightStickPush,
	LeftTrigger, RightTrigger, LeftShoulder, RightShoulder,
	Button1, Button2, Button3, Button4,
	AxisX, AxisY,
	// The DirectInput keyboard keys in ascending order of their key codes.
	KeyESCAPE, Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9, Key0,
	KeyMINUS, KeyEQUALS, KeyBACK, KeyTAB,
	KeyQ, KeyW, KeyE, KeyR, KeyT, KeyY, KeyU, KeyI, KeyO, KeyP,
	KeyLBRACKET, KeyRBRACKET, KeyRETURN, KeyLCONTROL,
	KeyA, KeyS, KeyD, KeyF, KeyG, KeyH, KeyJ, KeyK, KeyL,
	KeySEMICOLON, KeyAPOSTROPHE, KeyGRAVE, KeyLSHIFT, KeyBACKSLASH,
	KeyZ, KeyX, KeyC, KeyV, KeyB, KeyN, KeyM,
	KeyCOMMA, KeyPERIOD, KeySLASH, KeyRSHIFT, KeyMULTIPLY, KeyLMENU, KeySPACE, KeyCAPITAL,
	KeyF1, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10,
	KeyNUMLOCK, KeySCROLL, KeyNUMPAD7, KeyNUMPAD8, KeyNUMPAD9, KeySUBTRACT,
	KeyNUMPAD4, KeyNUMPAD5, KeyNUMPAD6, KeyADD, KeyNUMPAD1, KeyNUMPAD2, KeyNUMPAD3, KeyNUMPAD0, KeyDECIMAL,
	KeyOEM_102, KeyF11, KeyF12, KeyF13, KeyF14, KeyF15,
	KeyKANA, KeyABNT_C1, KeyCONVERT, KeyNOCONVERT, KeyYEN, KeyABNT_C2, KeyNUMPADEQUALS,
	KeyPREVTRACK, KeyAT, KeyCOLON, KeyUNDERLINE, KeyKANJI, KeySTOP, KeyAX, KeyUNLABELED,
	KeyNEXTTRACK, KeyNUMPADENTER, KeyRCONTROL, KeyMUTE, KeyCALCULATOR, KeyPLAYPAUSE, KeyMEDIASTOP,
	KeyVOLUMEDOWN, KeyVOLUMEUP, KeyWEBHOME, KeyNUMPADCOMMA, KeyDIVIDE, KeySYSRQ, KeyRMENU,
	KeyPAUSE, KeyHOME, KeyUP, KeyPRIOR, KeyLEFT, KeyRIGHT, KeyEND, KeyDOWN, KeyNEXT, KeyINSERT, KeyDELETE,
	KeyLWIN, KeyRWIN, KeyAPPS, KeyPOWER, KeySLEEP, KeyWAKE,
	KeyWEBSEARCH, KeyWEBFAVORITES, KeyWEBREFRESH, KeyWEBSTOP, KeyWEBFORWARD, KeyWEBBACK,
	KeyMYCOMPUTER, KeyMAIL, KeyMEDIASELECT
};

constexpr int32_t DefaultControlTypeCount = 167;
static_assert(int32_t(DefaultControlType::KeyDECIMAL) == 105);
static_assert(int32_t(DefaultControlType::KeyMEDIASELECT) == DefaultControlTypeCount - 1);

//! Strengths of a pad's two motors, nominally 0 to 1; devices clamp.
struct RumbleValue
{
	float lowFrequencyRumble = 0.0f;
	float highFrequencyRumble = 0.0f;
};

}
