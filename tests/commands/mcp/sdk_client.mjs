// Lists the tools of a tool-server session and calls one with the MCP SDK client;
// prints one JSON line with what the server answered.
//
// usage: node sdk_client.mjs <sdk package dir> <config json> <tool> <arguments json>
import { connectSdkClient, meta } from './sdk_session.mjs';

const [sdkDir, configText, toolName, argumentsText] = process.argv.slice(2);
const { client, ResultSchema } = await connectSdkClient(sdkDir, configText);

const discover = await client.request({ method: 'server/discover', params: { _meta: meta } }, ResultSchema);
const listed = await client.listTools({ _meta: meta });
const called = await client.callTool({ name: toolName, arguments: JSON.parse(argumentsText), _meta: meta });
await client.close();

process.stdout.write(JSON.stringify({ discover, tools: listed.tools, call: called }) + '\n');
