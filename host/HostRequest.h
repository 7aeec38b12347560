/* Request codes the plug-in sends to the host through its callback. Plain C: a host of any
   language includes this file as it stands. The codes are plain int enumerators in C and C++
   alike. */
#pragma once

/* Only the requests with a role of their own are named; the others are sent by the operations
   named sendRequest followed by the code. */
enum HostRequest {
    reqParameterChanged = 0,
    reqVersion = 1,
    reqIdle = 3,
    reqLinked = 4,
    reqSampleRate = 16,
    reqBlockFrames = 17,
    reqCapability = 37,
    reqDisplay = 42,
    reqEditStart = 43,
    reqEditEnd = 44,
};

/* The link request (reqLinked) is answered 0 when the channel is linked and non-zero when
   it is not. */
enum LinkAnswer {
    linkAnswerLinked = 0,
    linkAnswerNotLinked = 1,
};
