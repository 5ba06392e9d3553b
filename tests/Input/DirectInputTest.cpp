#include "Common/LogCapture.h"
#include "Input/Di8/InputDeviceDi8.h"
#include "Input/Di8/InputDriverDi8.h"
#include "Input/InputSystem.h"
#include "InputTestSupport.h"
#include "Platform/Input/DirectInput8.h"

namespace korvane::input::test
{
namespace
{

// Devices are looked for in create, not when the driver is constructed, so a test can first add a
// joystick or hide the window.
class DirectInputTest : public testing::Test
{
protected:
	TestWindow window;
	VirtualJoystick stick{ false, "Virtual flight stick" };
	Ref<InputDriverDi8> driver = new InputDriverDi8();

	// Reads a control by its meaning. The device's control number is expected to equal the enum
	// value, and the -1 set beforehand would show if none was given. The value is that of the last
	// readState.
	float value(IInputDevice* device, DefaultControlType type)
	{
		int32_t control = -1;
		EXPECT_TRUE(device->getDefaultControl(type, control));
		EXPECT_EQ(control, int32_t(type));
		return device->getControlValue(control);
	}
};

TEST_F(DirectInputTest, JoystickThatIsNotAPadReadsAxesHatAndButtons)
{
	// A game controller is an XInput pad and not a DirectInput device.
	VirtualJoystick pad(true);
	ASSERT_TRUE(driver->create());
	ASSERT_EQ(driver->getDeviceCount(), 1);
	Ref<IInputDevice> device = driver->getDevice(0);
	EXPECT_EQ(device->getName(), L"Virtual flight stick");
	EXPECT_EQ(device->getCategory(), CategoryJoystick);
	EXPECT_TRUE(device->isConnected());
	EXPECT_FALSE(device->supportRumble());
	// No controls are counted, yet the default controls below can be looked up and read.
	EXPECT_EQ(device->getControlCount(), 0);

	// SDL axis v reads as raw v + 32768: X -32768 is raw 0, Y -32768 raw 0 (up), Z 32767 raw 65535, Z rotation -1 raw 32767.
	stick.axis(0, -32768);
	stick.axis(1, -32768);
	stick.axis(2, 32767);
	stick.axis(5, -1);
	stick.hat(0, SDL_HAT_RIGHTUP);
	stick.button(9, true);
	stick.button(0, true);
	stick.button(6, true);
	device->readState();
	EXPECT_TRUE(device->isConnected());
	// An axis is raw / 32767 - 1, so raw 0 gives -1. Y is turned round: its raw 0, up, gives +1.
	EXPECT_FLOAT_EQ(value(device, DefaultControlType::LeftStickX), -1.0f);
	EXPECT_FLOAT_EQ(value(device, DefaultControlType::LeftStickY), 1.0f);
	// Raw 65535 gives about 1.00003. The tolerance of 1e-5 is tight enough to tell this from a
	// value cut off at 1.
	EXPECT_NEAR(value(device, DefaultControlType::RightStickX), 65535.0 / 32767.0 - 1.0, 1e-5);
	// Raw 32767 is the exact middle, so the comparison needs no tolerance.
	EXPECT_EQ(value(device, DefaultControlType::RightStickY), 0.0f);
	// Hat 4500 counts for up and right.
	EXPECT_EQ(value(device, DefaultControlType::Up), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Right), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Down), 0.0f);
	EXPECT_EQ(value(device, DefaultControlType::Left), 0.0f);
	// The pressed buttons 0, 6 and 9 show up as these three controls; a trigger worked by a button
	// reads fully pressed.
	EXPECT_EQ(value(device, DefaultControlType::Select), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Button3), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::LeftTrigger), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Button1), 0.0f);
	// A keyboard control reads as 0 on a stick instead of failing.
	EXPECT_EQ(value(device, DefaultControlType::KeyA), 0.0f);

	stick.hat(0, SDL_HAT_CENTERED);
	stick.hat(0, SDL_HAT_LEFTDOWN);
	device->readState();
	EXPECT_EQ(value(device, DefaultControlType::Down), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Left), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Up), 0.0f);
	stick.hat(0, SDL_HAT_CENTERED);
	device->readState();
	// A centred hat has no direction. It must not be taken for angle 0, which is up.
	for (auto type : { DefaultControlType::Up, DefaultControlType::Down, DefaultControlType::Left, DefaultControlType::Right })
		EXPECT_EQ(value(device, type), 0.0f);
}

TEST_F(DirectInputTest, DeviceThatGoesAwayReportsNotConnectedAndComesBack)
{
	ASSERT_TRUE(driver->create());
	ASSERT_EQ(driver->getDeviceCount(), 1);
	Ref<IInputDevice> device = driver->getDevice(0);
	device->readState();
	ASSERT_TRUE(device->isConnected());

	stick.detach();
	device->readState();
	EXPECT_FALSE(device->isConnected());
	// Without a connection a control reads 0, not the -1 that an axis gives for raw 0.
	EXPECT_EQ(value(device, DefaultControlType::LeftStickX), 0.0f);

	// A new joystick of the same name; the existing device object has to pick it up without
	// another create.
	VirtualJoystick again(false, "Virtual flight stick");
	again.axis(0, 32767);
	device->readState();
	EXPECT_TRUE(device->isConnected());
	// The first read is relied on only to reconnect; the axis is checked after a second one.
	device->readState();
	EXPECT_NEAR(value(device, DefaultControlType::LeftStickX), 1.0f, 1e-4);
}

TEST_F(DirectInputTest, BackgroundUnacquiresUntilTheWindowHasFocusAgain)
{
	ASSERT_TRUE(driver->create());
	Ref<IInputDevice> device = driver->getDevice(0);
	// Losing focus looks the same to the caller as an unplugged device, and reading after focus
	// returns is enough to recover.
	window.focus(false);
	device->readState();
	EXPECT_FALSE(device->isConnected());
	window.focus(true);
	device->readState();
	EXPECT_TRUE(device->isConnected());
}

TEST_F(DirectInputTest, CreateFailsWithoutAVisibleWindow)
{
	// Hidden before create, which needs a visible window to work with.
	ShowWindow(window.window, SW_HIDE);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(driver->create());
	ASSERT_EQ(errors.lines().size(), 1u);
	EXPECT_EQ(errors.lines()[0], L"Unable to create input driver; no window handle");
	EXPECT_EQ(driver->getDeviceCount(), 0);
}

// A stand-in DirectInput device reporting a given device type.
class TypedDevice : public IDirectInputDevice8W
{
public:
	explicit TypedDevice(DWORD type) : m_type(type) {}
	HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
	ULONG AddRef() override { return ++m_references; }
	// Only counts and never deletes, since the tests keep the object on the stack. The count
	// starts at 1 for the test's own reference.
	ULONG Release() override { return --m_references; }
	HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* instance) override
	{
		*instance = {};
		instance->dwSize = sizeof(*instance);
		instance->dwDevType = m_type;
		return DI_OK;
	}
	HRESULT SetDataFormat(const DIDATAFORMAT* format) override
	{
		// Kept so that a test can tell which format was chosen; it stays 0 if none is set.
		dataSize = format->dwDataSize;
		return DI_OK;
	}
	HRESULT SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
	// Returns whatever the test has put in `acquire`, so acquiring can fail first and succeed
	// later.
	HRESULT Acquire() override { return acquire; }
	HRESULT Unacquire() override { return DI_OK; }
	HRESULT Poll() override { return DI_OK; }
	// Reports success without touching the buffer, so the device keeps the zeros it had.
	HRESULT GetDeviceState(DWORD, LPVOID) override { return DI_OK; }

	DWORD dataSize = 0;
	HRESULT acquire = DI_OK;
	ULONG m_references = 1;

private:
	DWORD m_type;
};

TEST(DirectInputDeviceTest, CategoryAndDataFormatFromTheDeviceType)
{
	// The low byte of the type decides the category: 0x0113 is a keyboard through its 0x13, and
	// 0x0215 a joystick through its 0x15. Types in the "other" category get no data format, hence
	// size 0.
	const struct
	{
		DWORD type;
		InputCategory category;
		DWORD dataSize;
	} table[] = {
		{ 0x12, CategoryMouse, 16 }, { 0x18, CategoryMouse, 16 }, { 0x0113, CategoryKeyboard, 256 },
		{ 0x14, CategoryJoystick, 272 }, { 0x0215, CategoryJoystick, 272 }, { 0x16, CategoryJoystick, 272 },
		{ 0x17, CategoryJoystick, 272 }, { 0x11, CategoryOther, 0 }, { 0x19, CategoryOther, 0 },
	};
	for (const auto& row : table)
	{
		TypedDevice platform(row.type);
		{
			Ref<InputDeviceDi8> device = new InputDeviceDi8(&platform);
			EXPECT_EQ(device->getCategory(), row.category) << row.type;
			EXPECT_EQ(platform.dataSize, row.dataSize) << row.type;
			// One reference is the test's and one the device's; the inner scope destroys the
			// device so that the return to 1 can be checked.
			EXPECT_EQ(platform.m_references, 2u);
		}
		EXPECT_EQ(platform.m_references, 1u);
	}
}

TEST(DirectInputDeviceTest, FailedAcquireAtConstructionIsRetriedOnRead)
{
	TypedDevice platform(0x14);
	platform.acquire = DIERR_OTHERAPPHASPRIO;
	// Acquire fails during construction, yet the object stays usable: it reports not connected and
	// reads 0 until a later readState acquires the device.
	Ref<InputDeviceDi8> device = new InputDeviceDi8(&platform);
	EXPECT_FALSE(device->isConnected());
	EXPECT_EQ(device->getControlValue(int32_t(DefaultControlType::Up)), 0.0f);
	device->readState();
	EXPECT_FALSE(device->isConnected());
	platform.acquire = DI_OK;
	device->readState();
	EXPECT_TRUE(device->isConnected());
	// A zeroed state: raw 0 on X reads -1, hat 0 is up.
	EXPECT_FLOAT_EQ(device->getControlValue(int32_t(DefaultControlType::LeftStickX)), -1.0f);
	EXPECT_EQ(device->getControlValue(int32_t(DefaultControlType::Up)), 1.0f);
}

}
}
