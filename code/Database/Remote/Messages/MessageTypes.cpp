/*
 * Refers to the type info of the message classes that the transport may have to create by name. A
 * linker takes an object file out of a static library only when something needs a symbol from it,
 * and a class met only as a name in a received message gives no such need. One call from code that
 * is linked anyway pulls in the message sources, and with them the factory registrations made
 * there by KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS. The references themselves do the work; no message
 * is built or sent here.
 */
#include "Database/Remote/Messages/MessageTypes.h"

#include "Core/Rtti/TypeInfo.h"
#include "Database/Remote/Messages/CnmReleaseObject.h"
#include "Database/Remote/Messages/DbmClose.h"
#include "Database/Remote/Messages/DbmCloseTransaction.h"
#include "Database/Remote/Messages/DbmCommitTransaction.h"
#include "Database/Remote/Messages/DbmCreateGroup.h"
#include "Database/Remote/Messages/DbmCreateInstance.h"
#include "Database/Remote/Messages/DbmGetBus.h"
#include "Database/Remote/Messages/DbmGetChildGroups.h"
#include "Database/Remote/Messages/DbmGetChildInstances.h"
#include "Database/Remote/Messages/DbmGetDataNames.h"
#include "Database/Remote/Messages/DbmGetEvent.h"
#include "Database/Remote/Messages/DbmGetEventResult.h"
#include "Database/Remote/Messages/DbmGetGroupName.h"
#include "Database/Remote/Messages/DbmGetInstanceGuid.h"
#include "Database/Remote/Messages/DbmGetInstanceName.h"
#include "Database/Remote/Messages/DbmGetInstancePrimaryType.h"
#include "Database/Remote/Messages/DbmGetRootGroup.h"
#include "Database/Remote/Messages/DbmOpen.h"
#include "Database/Remote/Messages/DbmOpenTransaction.h"
#include "Database/Remote/Messages/DbmPutEvent.h"
#include "Database/Remote/Messages/DbmReadData.h"
#include "Database/Remote/Messages/DbmReadObject.h"
#include "Database/Remote/Messages/DbmReadObjectResult.h"
#include "Database/Remote/Messages/DbmRemoveGroup.h"
#include "Database/Remote/Messages/DbmRemoveInstance.h"
#include "Database/Remote/Messages/DbmRenameGroup.h"
#include "Database/Remote/Messages/DbmSetInstanceGuid.h"
#include "Database/Remote/Messages/DbmSetInstanceName.h"
#include "Database/Remote/Messages/DbmWriteData.h"
#include "Database/Remote/Messages/DbmWriteObject.h"
#include "Database/Remote/Messages/DbmWriteObjectResult.h"
#include "Database/Remote/Messages/MsgGuidResult.h"
#include "Database/Remote/Messages/MsgHandleArrayResult.h"
#include "Database/Remote/Messages/MsgHandleResult.h"
#include "Database/Remote/Messages/MsgIntResult.h"
#include "Database/Remote/Messages/MsgStatus.h"
#include "Database/Remote/Messages/MsgStringArrayResult.h"
#include "Database/Remote/Messages/MsgStringResult.h"
#include "Database/Remote/Messages/StmClose.h"
#include "Database/Remote/Messages/StmGetStat.h"
#include "Database/Remote/Messages/StmRead.h"
#include "Database/Remote/Messages/StmReadResult.h"
#include "Database/Remote/Messages/StmSeek.h"
#include "Database/Remote/Messages/StmStatResult.h"
#include "Database/Remote/Messages/StmWrite.h"
#include "Database/Remote/Messages/StmWriteResult.h"

namespace korvane::db
{

// Every message include above has one line here, and a new message class needs both: with the
// include alone the class is declared, but its source may still be left out of the program and its
// name not found when such a message arrives. The order of the lines carries no meaning; keeping
// it equal to that of the includes makes a gap easy to see.
void linkMessageTypes()
{
	forceLinkType(CnmReleaseObject::getClassTypeInfo());
	forceLinkType(DbmClose::getClassTypeInfo());
	forceLinkType(DbmCloseTransaction::getClassTypeInfo());
	forceLinkType(DbmCommitTransaction::getClassTypeInfo());
	forceLinkType(DbmCreateGroup::getClassTypeInfo());
	forceLinkType(DbmCreateInstance::getClassTypeInfo());
	forceLinkType(DbmGetBus::getClassTypeInfo());
	forceLinkType(DbmGetChildGroups::getClassTypeInfo());
	forceLinkType(DbmGetChildInstances::getClassTypeInfo());
	forceLinkType(DbmGetDataNames::getClassTypeInfo());
	forceLinkType(DbmGetEvent::getClassTypeInfo());
	forceLinkType(DbmGetEventResult::getClassTypeInfo());
	forceLinkType(DbmGetGroupName::getClassTypeInfo());
	forceLinkType(DbmGetInstanceGuid::getClassTypeInfo());
	forceLinkType(DbmGetInstanceName::getClassTypeInfo());
	forceLinkType(DbmGetInstancePrimaryType::getClassTypeInfo());
	forceLinkType(DbmGetRootGroup::getClassTypeInfo());
	forceLinkType(DbmOpen::getClassTypeInfo());
	forceLinkType(DbmOpenTransaction::getClassTypeInfo());
	forceLinkType(DbmPutEvent::getClassTypeInfo());
	forceLinkType(DbmReadData::getClassTypeInfo());
	forceLinkType(DbmReadObject::getClassTypeInfo());
	forceLinkType(DbmReadObjectResult::getClassTypeInfo());
	forceLinkType(DbmRemoveGroup::getClassTypeInfo());
	forceLinkType(DbmRemoveInstance::getClassTypeInfo());
	forceLinkType(DbmRenameGroup::getClassTypeInfo());
	forceLinkType(DbmSetInstanceGuid::getClassTypeInfo());
	forceLinkType(DbmSetInstanceName::getClassTypeInfo());
	forceLinkType(DbmWriteData::getClassTypeInfo());
	forceLinkType(DbmWriteObject::getClassTypeInfo());
	forceLinkType(DbmWriteObjectResult::getClassTypeInfo());
	// Answers not tied by name to one request: RemoteDatabase expects MsgHandleResult for both the
	// bus and the root group. MsgStatus can also arrive where another class was expected, as that
	// is how a server declines a request.
	forceLinkType(MsgGuidResult::getClassTypeInfo());
	forceLinkType(MsgHandleArrayResult::getClassTypeInfo());
	forceLinkType(MsgHandleResult::getClassTypeInfo());
	forceLinkType(MsgIntResult::getClassTypeInfo());
	forceLinkType(MsgStatus::getClassTypeInfo());
	forceLinkType(MsgStringArrayResult::getClassTypeInfo());
	forceLinkType(MsgStringResult::getClassTypeInfo());
	// StmRead, StmWrite and StmGetStat have result classes of their own, while a seek is answered
	// by the general MsgIntResult above.
	forceLinkType(StmClose::getClassTypeInfo());
	forceLinkType(StmGetStat::getClassTypeInfo());
	forceLinkType(StmRead::getClassTypeInfo());
	forceLinkType(StmReadResult::getClassTypeInfo());
	forceLinkType(StmSeek::getClassTypeInfo());
	forceLinkType(StmStatResult::getClassTypeInfo());
	forceLinkType(StmWrite::getClassTypeInfo());
	forceLinkType(StmWriteResult::getClassTypeInfo());
}

}
