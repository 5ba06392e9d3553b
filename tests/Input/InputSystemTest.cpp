/*
 * Checks the type records of the input classes and the bookkeeping of the input system. Fake
 * drivers are filled by hand and added to a fresh system, whose merged device list is then queried
 * by category and by index. The later tests pin down when that list is rebuilt: on adding a
 * driver, and on an update in which a driver answers 1. Since the fakes are shared by reference, a
 * test can alter a device after the system has taken it in.
 */
#include "Common/TypeRecords.h"
#include "FakeDevices.h"
#include "Input/Di8/InputDeviceDi8.h"
#include "Input/Di8/InputDriverDi8.h"
#include "Input/InputSystem.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Input/Rumble/RumbleEffectFactory.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Input/Win32/InputDriverWin32.h"
#include "Input/Win32/KeyboardDeviceWin32.h"
#include "Input/Win32/MouseDeviceWin32.h"
#include "Input/Xi/InputDeviceXi.h"
#include "Input/Xi/InputDriverXi.h"

namespace korvane::input::test
{
namespace
{

TEST(InputSystemTest, TypeRecords)
{
	// These three records are also the expected bases in the rows below, so the table fixes which
	// class each type derives from as well as its name.
	const TypeInfo& object = Object::getClassTypeInfo();
	const TypeInfo& driver = IInputDriver::getClassTypeInfo();
	const TypeInfo& device = IInputDevice::getClassTypeInfo();
	korvane::test::expectTypeRecords({
		{ InputSystem::getClassTypeInfo(), L"korvane.input.InputSystem", &object, 0, false },
		{ driver, L"korvane.input.IInputDriver", &object, 0, false },
		{ device, L"korvane.input.IInputDevice", &object, 0, false },
		{ InputDriverXi::getClassTypeInfo(), L"korvane.input.InputDriverXi", &driver, 0, false },
		{ InputDeviceXi::getClassTypeInfo(), L"korvane.input.InputDeviceXi", &device, 0, false },
		{ InputDriverWin32::getClassTypeInfo(), L"korvane.input.InputDriverWin32", &driver, 0, false },
		{ KeyboardDeviceWin32::getClassTypeInfo(), L"korvane.input.KeyboardDeviceWin32", &device, 0, false },
		{ MouseDeviceWin32::getClassTypeInfo(), L"korvane.input.MouseDeviceWin32", &device, 0, false },
		{ InputDriverDi8::getClassTypeInfo(), L"korvane.input.InputDriverDi8", &driver, 0, false },
		{ InputDeviceDi8::getClassTypeInfo(), L"korvane.input.InputDeviceDi8", &device, 0, false },
		{ RumbleEffect::getClassTypeInfo(), L"korvane.input.RumbleEffect", &ISerializable::getClassTypeInfo(), 0, true },
		{ RumbleEffectFactory::getClassTypeInfo(), L"korvane.input.RumbleEffectFactory",
			&resource::IResourceFactory::getClassTypeInfo(), 0, false },
		{ RumbleEffectPlayer::getClassTypeInfo(), L"korvane.input.RumbleEffectPlayer", &object, 0, false },
	});
	EXPECT_TRUE(RumbleEffect::getClassTypeInfo().isEditable());
}

TEST(InputSystemTest, CategoryLookupPrefersFirstConnectedDevice)
{
	Ref<InputSystem> system = new InputSystem();
	Ref<FakeDriver> first = new FakeDriver();
	Ref<FakeDevice> padA = new FakeDevice(CategoryJoystick, false);
	Ref<FakeDevice> padB = new FakeDevice(CategoryJoystick, true);
	Ref<FakeDevice> keyboard = new FakeDevice(CategoryKeyboard, false);
	first->devices.push_back(padA);
	first->devices.push_back(padB);
	first->devices.push_back(keyboard);
	system->addDriver(first);

	// Counts include unconnected devices: padA and the keyboard are both counted here.
	EXPECT_EQ(system->getDeviceCountAll(), 3);
	EXPECT_EQ(system->getDeviceCount(CategoryJoystick), 2);
	EXPECT_EQ(system->getDeviceCount(CategoryKeyboard), 1);
	EXPECT_EQ(system->getDeviceCount(CategoryMouse), 0);
	EXPECT_EQ(system->getDeviceCount(InputCategory(8)), 0);
	// padA comes first in the list but is unconnected, so the lookup passes over it to padB.
	EXPECT_EQ(system->getDevice(CategoryJoystick), padB.ptr());
	// A category with devices none of which is connected.
	EXPECT_EQ(system->getDevice(CategoryKeyboard), nullptr);
	// No update follows this change, so the next lookup passes only if the connection is queried
	// at each call and not cached.
	padA->connected = true;
	EXPECT_EQ(system->getDevice(CategoryJoystick), padA.ptr());
	// Lookup by index ignores the connection: the keyboard is returned although it is unconnected.
	// Indices outside 0 to 2 give null.
	EXPECT_EQ(system->getDeviceByIndex(2), keyboard.ptr());
	EXPECT_EQ(system->getDeviceByIndex(3), nullptr);
	EXPECT_EQ(system->getDeviceByIndex(-1), nullptr);
}

TEST(InputSystemTest, AddingADriverRebuildsTheListAtOnce)
{
	Ref<InputSystem> system = new InputSystem();
	Ref<FakeDriver> first = new FakeDriver();
	Ref<FakeDriver> second = new FakeDriver();
	Ref<FakeDevice> mouse = new FakeDevice(CategoryMouse, true);
	second->devices.push_back(mouse);
	system->addDriver(second);
	EXPECT_EQ(system->getDeviceByIndex(0), mouse.ptr());

	// The first driver gains a device but reports no change: the list stays until a rebuild.
	first->devices.push_back(new FakeDevice(CategoryJoystick, true));
	// The driver named second was added earlier, so its mouse keeps index 0 and the joystick of
	// this one follows at index 1.
	system->addDriver(first);
	// The test must stop here on a wrong count, because the device at index 1 is dereferenced
	// below.
	ASSERT_EQ(system->getDeviceCountAll(), 2);
	EXPECT_EQ(system->getDeviceByIndex(0), mouse.ptr());
	EXPECT_EQ(system->getDeviceByIndex(1)->getCategory(), CategoryJoystick);
}

TEST(InputSystemTest, UpdateAsksEveryDriverAndRebuildsBeforeReading)
{
	Ref<InputSystem> system = new InputSystem();
	Ref<FakeDriver> first = new FakeDriver();
	Ref<FakeDriver> second = new FakeDriver();
	system->addDriver(first);
	system->addDriver(second);
	// Both drivers were empty when added, so the system's list is empty until a driver's answer
	// makes it rebuild.
	Ref<FakeDevice> late = new FakeDevice(CategoryJoystick, true);
	first->devices.push_back(late);
	first->answer = 1;
	second->answer = 2;

	EXPECT_TRUE(system->update());
	EXPECT_EQ(first->asked, 1);
	// The first driver has already reported a change by now; stopping at that answer would leave
	// this count at 0.
	EXPECT_EQ(second->asked, 1);
	ASSERT_EQ(system->getDeviceCountAll(), 1);
	// One read in the same update shows that the rebuild comes before the reading; in the other
	// order the new device would have 0 reads.
	EXPECT_EQ(late->reads, 1);

	// Answers other than 1 leave the list as it is.
	first->answer = 0;
	// The driver now holds two devices, but with answer 0 the system goes on with its old list of
	// one, and only that device is read again.
	first->devices.push_back(new FakeDevice(CategoryJoystick, true));
	system->update();
	EXPECT_EQ(system->getDeviceCountAll(), 1);
	EXPECT_EQ(late->reads, 2);
}

}
}
