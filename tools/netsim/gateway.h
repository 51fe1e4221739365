#pragma once
// The scripted gateway station: it plays the gateway program that Corvanel's
// gateway mode (no modem port, TZR naming the gateway directory) works with.
// On the shared directory it
// - sends each pending line of VEXA.JOB ("destination,\path\file"; the path
//   lies on the drive whose root is the station's driveRoot) into the network,
//   framed as Corvanel frames a file, marks the line done with "!" over its
//   first byte and logs "date,time,own,destination,S bytes" in VEXA.LOG;
// - files every packet that reaches it in the sender's mailbox file in the
//   directory (the last 8 characters of the sender + ".MMR", one record per
//   message as in Corvanel's mailbox files), logs "...,sender,recipient,R" for
//   the last packet of a message, then writes the message out as a file in
//   the directory (a sub-address that names a sub-directory there puts it in
//   that one) and deletes the mailbox file once all its messages are out.
// Corvanel's collect command lists those files. Done lines stay in VEXA.JOB:
// Corvanel may append to it at any time, so the gateway never deletes or
// rewrites it. Received names that would act on the gateway or on Corvanel
// (TZR..., VEXA..., ....MMR) are written to TZR_DENY.$$$ instead.
#include <string>
#include <vector>

#include "tools/netsim/network.h"

// Sends what is pending in the job file (a line not yet ended is left for
// the next look).
void gatewayPoll(Network &net, Station &gw, double now);
// One packet delivered to the gateway.
void gatewayReceive(Network &net, Station &gw, const Packet &p);
// The packets of one file as a station sends it: header (own and destination
// digits, the time field), then STX, "\sub-address" when the destination has
// one, "\" + name, CR and the escaped content, cut into packets of at most
// 490 bytes ended by SOH, the last one by ETX.
std::vector<std::string> gatewayPackets(const std::string &sender, const std::string &destination,
                                        const std::string &name, const std::string &content,
                                        const std::string &timeField);
// The mailbox file name of a sender: its last 8 characters + ".MMR".
std::string gatewayMailboxName(const std::string &sender);
