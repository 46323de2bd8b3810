#!/usr/bin/python3
"""A WebSocket server over TLS (Debian's python3-websockets) that answers
every new connection with the path and request headers it received, as
JSON, then echoes messages. Arguments: certificate, key, address, port."""

import asyncio
import json
import ssl
import sys

import websockets


async def handler(websocket):
    headers = [[name, value] for name, value in websocket.request_headers.raw_items()]
    await websocket.send(json.dumps({"path": websocket.path, "headers": headers}))
    try:
        async for message in websocket:
            await websocket.send(message)
    except websockets.ConnectionClosed:
        pass


async def main():
    certificate, key, address, port = sys.argv[1:5]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    async with websockets.serve(handler, address, int(port), ssl=context):
        await asyncio.Future()


asyncio.run(main())
