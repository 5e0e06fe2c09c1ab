// Generates the pages' typed view of the host protocol from protocol/protocol.json, the one
// declaration the host reads as well.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const protocol = JSON.parse(readFileSync(resolve(root, 'protocol/protocol.json'), 'utf8'));
const scalar = { string: 'string', number: 'number', integer: 'number', int32: 'number', bool: 'boolean' };
const resultType = (text) => (text === 'bool' ? 'boolean' : text);
// An object argument names its shape among the declared types.
const argumentType = (arg) => (arg.type === 'object' ? (arg.shape ?? 'Record<string, unknown>') : scalar[arg.type]);

const lines = ['// Generated from protocol/protocol.json by ui/scripts/gen-protocol.mjs. Do not edit.', ''];
for (const [name, shape] of Object.entries(protocol.types)) {
  lines.push(`export interface ${name} ${shape}`, '');
}
lines.push('export interface HostCommands {');
for (const command of protocol.commands) {
  const args = command.args
    .map((arg) => `${arg.name}${arg.optional ? '?' : ''}: ${argumentType(arg)}${arg.optional ? ' | null' : ''}`)
    .join('; ');
  const argsType = args ? `{ ${args} }` : 'Record<string, never>';
  lines.push(`  ${command.name}: { args: ${argsType}; result: ${resultType(command.result)} };`);
}
lines.push('}', '', 'export interface HostEvents {');
for (const event of protocol.events) lines.push(`  '${event.name}': ${event.payload};`);
lines.push('}', '', 'export interface PageEvents {');
for (const event of protocol.pageEvents) lines.push(`  '${event.name}': ${event.payload};`);
lines.push('}', '');
lines.push(`export const COMMAND_NAMES = ${JSON.stringify(protocol.commands.map((c) => c.name))} as const;`, '');

const target = resolve(root, 'ui/src/host/protocol.generated.ts');
mkdirSync(dirname(target), { recursive: true });
writeFileSync(target, lines.join('\n'));
